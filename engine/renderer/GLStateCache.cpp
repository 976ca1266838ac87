/*
 * Keeps a static copy of GL state and compares each request with it, so a call reaches GL only
 * when the value differs. The copy is right only while these bindings change through this class
 * alone. The delete methods first clear matching entries, because GL can hand a freed name out
 * again and a stale entry would then swallow the new object's bind. invalidate() writes both
 * sides, so the copy and GL agree again whatever happened before.
 */
#include "engine/renderer/GLStateCache.h"

#include "engine/renderer/ShaderConstants.h"

namespace engine {

GLuint GLStateCache::program_ = 0;
GLuint GLStateCache::textures_[kMaxTextureUnits] = {};
int GLStateCache::activeUnit_ = 0;
GLuint GLStateCache::arrayBuffer_ = 0;
GLuint GLStateCache::elementArrayBuffer_ = 0;
// The pair last sent to glBlendFunc, which need not be in effect: blending_ tells whether GL_BLEND
// is on.
GLenum GLStateCache::blendSrc_ = GL_ONE;
GLenum GLStateCache::blendDst_ = GL_ZERO;
bool GLStateCache::blending_ = false;
unsigned int GLStateCache::attribs_ = 0;
// Left alone by invalidate(), since holders of GL buffers compare it with a count they saved.
unsigned int GLStateCache::contextGeneration_ = 0;

void GLStateCache::invalidate() {
    program_ = 0;
    glUseProgram(0);
    // Counts down so that unit 0 is the last made active, which is what activeUnit_ = 0 then
    // records.
    for (int unit = kMaxTextureUnits - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures_[unit] = 0;
    }
    activeUnit_ = 0;
    arrayBuffer_ = elementArrayBuffer_ = 0;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    blendSrc_ = GL_ONE;
    blendDst_ = GL_ZERO;
    blending_ = false;
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    attribs_ = 0;
    for (GLuint index = 0; index < 3; ++index) glDisableVertexAttribArray(index);
}

void GLStateCache::useProgram(GLuint program) {
    if (program == program_) return;
    program_ = program;
    glUseProgram(program);
}

void GLStateCache::deleteProgram(GLuint program) {
    // Once forgotten, the next useProgram with a nonzero name is sent to GL.
    if (program == program_) program_ = 0;
    glDeleteProgram(program);
}

void GLStateCache::bindTexture2DN(int unit, GLuint texture) {
    // A unit outside 0 to 3 is ignored. The active unit moves only when a bind is really sent.
    if (unit < 0 || unit >= kMaxTextureUnits || textures_[unit] == texture) return;
    textures_[unit] = texture;
    if (activeUnit_ != unit) {
        activeUnit_ = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
}

void GLStateCache::deleteTexture(GLuint texture) {
    // One texture may be bound on several units, so the search doesn't stop at the first match.
    for (GLuint& bound : textures_) {
        if (bound == texture) bound = 0;
    }
    glDeleteTextures(1, &texture);
}

void GLStateCache::bindArrayBuffer(GLuint buffer) {
    if (buffer == arrayBuffer_) return;
    arrayBuffer_ = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void GLStateCache::bindElementArrayBuffer(GLuint buffer) {
    if (buffer == elementArrayBuffer_) return;
    elementArrayBuffer_ = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void GLStateCache::deleteBuffers(GLsizei count, const GLuint* buffers) {
    // GL unbinds a deleted buffer itself.
    for (GLsizei i = 0; i < count; ++i) {
        if (buffers[i] == arrayBuffer_) arrayBuffer_ = 0;
        if (buffers[i] == elementArrayBuffer_) elementArrayBuffer_ = 0;
    }
    glDeleteBuffers(count, buffers);
}

void GLStateCache::blendFunc(GLenum src, GLenum dst) {
    bool wantBlending = !(src == GL_ONE && dst == GL_ZERO);
    if (wantBlending != blending_) {
        blending_ = wantBlending;
        if (wantBlending) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
    }
    // Turning blending off leaves the stored pair alone. After (GL_ONE, GL_ONE), then (GL_ONE,
    // GL_ZERO), then (GL_ONE, GL_ONE) again, the last call only enables GL_BLEND, as GL still
    // holds that pair.
    if (wantBlending && (src != blendSrc_ || dst != blendDst_)) {
        blendSrc_ = src;
        blendDst_ = dst;
        glBlendFunc(src, dst);
    }
}

void GLStateCache::enableVertexAttribs(unsigned int flags) {
    static const struct {
        unsigned int flag;
        GLuint index;
    } kAttribs[] = {{kVertexAttribFlagPosition, kVertexAttribPosition},
                    {kVertexAttribFlagColor, kVertexAttribColor},
                    {kVertexAttribFlagTexCoord, kVertexAttribTexCoord}};
    // Only the difference is sent: going from position, color and texture coordinates (7) to
    // position and color (3) makes one call, which disables the texture coordinates. Arrays other
    // than these three aren't tracked, so whoever enables them must disable them.
    for (const auto& attrib : kAttribs) {
        bool want = (flags & attrib.flag) != 0;
        bool have = (attribs_ & attrib.flag) != 0;
        if (want == have) continue;
        if (want) {
            glEnableVertexAttribArray(attrib.index);
        } else {
            glDisableVertexAttribArray(attrib.index);
        }
    }
    attribs_ = flags;
}

}  // namespace engine
