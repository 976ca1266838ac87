/*
 * Compiles two shader stages, links them into a program and sets its uniforms. The order is fixed:
 * an init call, addAttribute, link(), updateUniforms(), and then use() before values are set,
 * because GL applies uniforms to the program in use. Each build is stamped with the context
 * generation, by which isStale() later tells whether the GL names still count. Failures leave the
 * stage and message behind for the caller.
 */
#include "engine/renderer/GLProgram.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderConstants.h"

namespace engine {

namespace {

// GLES2 drivers differ on whether a precision qualifier is required, so both
// stages get a default for float.
constexpr const char* kPrologue =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "#line 1\n";

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // An empty log may be reported as length 0. Otherwise the length counts the closing zero:
    // "bad" reports 4, five bytes are reserved, and the string ends up with three characters.
    if (length <= 0) return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    return std::string(text.data());
}

}  // namespace

GLProgram::~GLProgram() {
    // Names of a lost context may already belong to new objects of the new one.
    if (isStale()) return;
    // Still set when the stages compiled but link() was not reached; link() zeroes both.
    if (vertexShader_) glDeleteShader(vertexShader_);
    if (fragmentShader_) glDeleteShader(fragmentShader_);
    // Goes through the state cache because use() selects programs there, and GL may hand the freed
    // name out again.
    if (program_) GLStateCache::deleteProgram(program_);
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (!source) {
        failedStage_ = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
        errorLog_ = "no source";
        return false;
    }
    *shader = glCreateShader(type);
    // GL joins the strings in order, and null lengths mean both end at a zero byte. The prologue
    // stands first, so a source must not bring its own #version line, which has to precede
    // everything else.
    const GLchar* sources[] = {kPrologue, source};
    glShaderSource(*shader, 2, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    // glCompileShader returns nothing, so the result has to be asked for.
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status) return true;
    failedStage_ = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
    errorLog_ = infoLog(*shader, false);
    logError("GLProgram: failed to compile the %s shader: %s", failedStage_.c_str(),
             errorLog_.c_str());
    // A failed stage cleans up after itself, so the caller has just the other stage to delete.
    glDeleteShader(*shader);
    *shader = 0;
    return false;
}

bool GLProgram::initWithVertexShaderByteArray(const char* vertexSource,
                                              const char* fragmentSource) {
    // Starts from empty names without deleting any, so a rebuild after a lost context cannot
    // delete objects of the new one.
    reset();
    failedStage_.clear();
    errorLog_.clear();
    if (!compileShader(&vertexShader_, GL_VERTEX_SHADER, vertexSource)) return false;
    if (!compileShader(&fragmentShader_, GL_FRAGMENT_SHADER, fragmentSource)) {
        // The vertex stage had compiled; it is dropped so that a failure leaves no half-built
        // pair.
        glDeleteShader(vertexShader_);
        vertexShader_ = 0;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertexShader_);
    glAttachShader(program_, fragmentShader_);
    // Stamped together with the new program name, since isStale() compares the two as a pair.
    contextGeneration_ = GLStateCache::contextGeneration();
    RenderCounters::countProgramBuild();
    return true;
}

bool GLProgram::initWithVertexShaderFilename(const std::string& vertexFile,
                                             const std::string& fragmentFile) {
    FileUtils* files = FileUtils::getInstance();
    Data vertex = files->getFileData(files->fullPathForFilename(vertexFile), "rb");
    Data fragment = files->getFileData(files->fullPathForFilename(fragmentFile), "rb");
    // Returns before any reset, so an unreadable file leaves the existing program and the last
    // error as they were.
    if (vertex.isNull() || fragment.isNull()) {
        log("GLProgram: cannot read the shader files %s and %s", vertexFile.c_str(),
            fragmentFile.c_str());
        return false;
    }
    // File data need not end in a zero byte; the string copy supplies the one the compiler relies
    // on. A zero byte inside the file would cut the source short.
    std::string vertexSource(reinterpret_cast<const char*>(vertex.bytes()), vertex.size());
    std::string fragmentSource(reinterpret_cast<const char*>(fragment.bytes()), fragment.size());
    return initWithVertexShaderByteArray(vertexSource.c_str(), fragmentSource.c_str());
}

void GLProgram::addAttribute(const char* name, GLuint index) {
    // GL applies the binding at the next link, so calling this afterwards changes nothing until
    // then. Without a program it does nothing.
    if (program_) glBindAttribLocation(program_, index, name);
}

bool GLProgram::link() {
    if (!program_) return false;
    failedStage_.clear();
    errorLog_.clear();
    // Linking may move uniforms, so locations found earlier no longer hold.
    uniformLocations_.clear();
    glLinkProgram(program_);
    // A deleted shader that is still attached is kept by GL until its program goes, so this is
    // fine before the status is read. Zeroing the names stops the destructor from deleting them
    // twice.
    for (GLuint* shader : {&vertexShader_, &fragmentShader_}) {
        if (*shader) glDeleteShader(*shader);
        *shader = 0;
    }
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status) return true;
    failedStage_ = "link";
    errorLog_ = infoLog(program_, true);
    logError("GLProgram: failed to link: %s", errorLog_.c_str());
    GLStateCache::deleteProgram(program_);
    // With the name at 0, getProgram() tells callers not to draw, as DrawPrimitives checks.
    // Another attempt has to start from the sources.
    program_ = 0;
    return false;
}

void GLProgram::updateUniforms() {
    if (!program_) return;
    // A uniform the shaders do not use gives -1, which the setters skip.
    uP_ = glGetUniformLocation(program_, kUniformPMatrix);
    uMV_ = glGetUniformLocation(program_, kUniformMVMatrix);
    uMVP_ = glGetUniformLocation(program_, kUniformMVPMatrix);
    uTexture0_ = glGetUniformLocation(program_, kUniformTexture0);
    // The sampler below is set on the program in use. Its value stays with the program until the
    // next link, so once is enough.
    use();
    setUniformLocationWith1i(uTexture0_, 0);
}

void GLProgram::use() {
    // Whoever uses a program draws next: the quads before it go first.
    QuadBatch::flush();
    GLStateCache::useProgram(program_);
}

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(MatrixStack::top(MatrixStack::Mode::Projection),
                           MatrixStack::top(MatrixStack::Mode::ModelView));
}

void GLProgram::setUniformsForBuiltins(const Matrix4& projection, const Matrix4& modelView) {
    if (uP_ != -1) setUniformLocationWithMatrix4fv(uP_, projection.m, 1);
    if (uMV_ != -1) setUniformLocationWithMatrix4fv(uMV_, modelView.m, 1);
    if (uMVP_ != -1) {
        // The model-view matrix acts on a vertex first, then the projection; swapping the factors
        // would give another result.
        Matrix4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(uMVP_, mvp.m, 1);
    }
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
    if (!program_ || !name) return -1;
    auto found = uniformLocations_.find(name);
    if (found != uniformLocations_.end()) return found->second;
    GLint location = glGetUniformLocation(program_, name);
    // A -1 is remembered as well, so a missing name costs one GL query per link. The map is
    // mutable to allow this in a const method.
    uniformLocations_.emplace(name, location);
    return location;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint value) {
    // Like the setters below, this reaches the program in use, which is this one only after use().
    if (location != -1) glUniform1i(location, value);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat value) {
    if (location != -1) glUniform1f(location, value);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat x, GLfloat y) {
    if (location != -1) glUniform2f(location, x, y);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat x, GLfloat y, GLfloat z,
                                         GLfloat w) {
    if (location != -1) glUniform4f(location, x, y, z, w);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* values, GLsizei count) {
    // The count is in vectors, not floats: 2 reads eight floats.
    if (location != -1) glUniform4fv(location, count, values);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                GLsizei count) {
    // Here the count is in matrices of 16 floats, stored column by column. GLES2 accepts no
    // transpose flag but GL_FALSE.
    if (location != -1) glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

bool GLProgram::isStale() const {
    // Built at generation 3 and asked at 4, a program is stale. One that was not built, or failed
    // to link, has name 0 and does not count as stale.
    return program_ != 0 && contextGeneration_ != GLStateCache::contextGeneration();
}

void GLProgram::reset() {
    program_ = vertexShader_ = fragmentShader_ = 0;
    // Back to -1, so that setting a built-in uniform does nothing until updateUniforms() runs
    // again. The last error is kept.
    uP_ = uMV_ = uMVP_ = uTexture0_ = -1;
    uniformLocations_.clear();
}

}  // namespace engine
