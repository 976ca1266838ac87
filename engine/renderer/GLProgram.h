// A linked pair of shader stages. Build it from source text or from two files
// read through the file utilities, bind the attributes (addAttribute, before
// link()), link, then updateUniforms() to look up the built-in uniforms of
// ShaderConstants.h. GL thread only.
#pragma once

#include <string>
#include <unordered_map>

#include <GLES2/gl2.h>

#include "engine/base/Ref.h"
#include "engine/renderer/Matrix4.h"

namespace engine {

class GLProgram : public Ref {
public:
    GLProgram() = default;
    ~GLProgram() override;

    // Compiles both stages; false (and a log line with the compiler's log) when
    // either fails.
    bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
    // The vertex file first. False when a file is missing or empty, or does not compile.
    bool initWithVertexShaderFilename(const std::string& vertexFile,
                                      const std::string& fragmentFile);
    void addAttribute(const char* name, GLuint index);
    // False (and a log line) when linking fails; the stages are let go either way.
    bool link();
    // Looks up the built-in uniforms; after link().
    void updateUniforms();

    void use();
    // Sends the matrices of the matrix stack to the built-in uniforms the program has.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Matrix4& projection, const Matrix4& modelView);

    // Looked up once per link.
    GLint getUniformLocationForName(const char* name) const;
    // A location of -1 is ignored, as GL ignores it.
    void setUniformLocationWith1i(GLint location, GLint value);
    void setUniformLocationWith1f(GLint location, GLfloat value);
    void setUniformLocationWith2f(GLint location, GLfloat x, GLfloat y);
    void setUniformLocationWith4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setUniformLocationWith4fv(GLint location, const GLfloat* values, GLsizei count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, GLsizei count);

    // Forgets the GL objects without deleting them: after the context that made
    // them is gone, they are gone too.
    void reset();
    // The program was built in a context that has since been lost: its GL names
    // mean nothing now, and it must be built again before it can draw.
    bool isStale() const;

    // After a failed initWithVertexShaderByteArray() or link(): the step that
    // failed ("vertex", "fragment" or "link") and the compiler's or linker's
    // message; both empty after a success.
    const std::string& getFailedStage() const { return failedStage_; }
    const std::string& getErrorLog() const { return errorLog_; }

    GLuint getProgram() const { return program_; }
    GLint getMVPLocation() const { return uMVP_; }

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source);

    GLuint program_ = 0;
    GLuint vertexShader_ = 0;
    GLuint fragmentShader_ = 0;
    GLint uP_ = -1, uMV_ = -1, uMVP_ = -1, uTexture0_ = -1;
    unsigned int contextGeneration_ = 0;
    std::string failedStage_;
    std::string errorLog_;
    mutable std::unordered_map<std::string, GLint> uniformLocations_;
};

}  // namespace engine
