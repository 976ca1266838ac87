// Mirrors the GL state the engine changes most (program in use, textures bound
// per unit, buffers bound, blend function, enabled vertex attributes), so that redundant calls
// never reach the driver. GL thread only. After the context is re-created, or
// after GL calls that change this state behind its back, the mirror is stale:
// invalidate() before drawing again.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

enum VertexAttribFlag : unsigned int {
    kVertexAttribFlagNone = 0,
    kVertexAttribFlagPosition = 1 << 0,
    kVertexAttribFlagColor = 1 << 1,
    kVertexAttribFlagTexCoord = 1 << 2,
    kVertexAttribFlagPosColorTex =
        kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoord,
};

class GLStateCache {
public:
    static constexpr int kMaxTextureUnits = 4;

    // Forgets everything and puts GL in the state the mirror then describes:
    // no program, no textures, no buffers, blending off, depth test and culling off.
    static void invalidate();

    static void useProgram(GLuint program);
    // Deletes the program and forgets it if it was in use.
    static void deleteProgram(GLuint program);
    static void bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }
    static void bindTexture2DN(int unit, GLuint texture);
    static void deleteTexture(GLuint texture);
    // 0 goes back to vertex arrays in client memory.
    static void bindArrayBuffer(GLuint buffer);
    static void bindElementArrayBuffer(GLuint buffer);
    // Deletes the buffers and forgets those that were bound.
    static void deleteBuffers(GLsizei count, const GLuint* buffers);
    // GL_ONE, GL_ZERO turns blending off.
    static void blendFunc(GLenum src, GLenum dst);
    // Enables exactly the attributes named by the flags (VertexAttribFlag).
    static void enableVertexAttribs(unsigned int flags);

    // Counts re-created contexts, so that holders of GL buffers notice theirs are gone.
    static void noteContextLost() { ++contextGeneration_; }
    static unsigned int contextGeneration() { return contextGeneration_; }

    static GLuint currentProgram() { return program_; }
    static GLuint boundTexture(int unit) { return textures_[unit]; }
    static GLuint boundArrayBuffer() { return arrayBuffer_; }

private:
    static GLuint program_;
    static GLuint textures_[kMaxTextureUnits];
    static int activeUnit_;
    static GLuint arrayBuffer_, elementArrayBuffer_;
    static GLenum blendSrc_, blendDst_;
    static bool blending_;
    static unsigned int attribs_;
    static unsigned int contextGeneration_;
};

}  // namespace engine
