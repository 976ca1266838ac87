// The GL error check used after building programs and after drawing. A pending
// error is logged, never fatal: rendering goes on. GL thread only.
//
// glGetError waits on the driver, so the check after each draw runs only while
// draw checks are on: by default in debug builds, or when the environment sets
// QEV_GL_DRAW_CHECKS=1 (0 turns them off in a debug build); programs may set it.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

// Logs "OpenGL error 0x%04X in %s %s %d\n" for every pending error; returns the
// first one, or GL_NO_ERROR.
GLenum checkGLError(const char* unit, const char* function, int line);

bool drawErrorChecks();
void setDrawErrorChecks(bool on);

}  // namespace engine

#define QEV_CHECK_GL_ERROR(unit) ::engine::checkGLError((unit), __func__, __LINE__)
#define QEV_CHECK_GL_DRAW_ERROR(unit) \
    (::engine::drawErrorChecks() ? QEV_CHECK_GL_ERROR(unit) : GLenum(GL_NO_ERROR))
