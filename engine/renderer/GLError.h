// The GL error check used after building programs and after drawing. A pending
// error is logged, never fatal: rendering goes on. GL thread only.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

// Logs "OpenGL error 0x%04X in %s %s %d\n" for every pending error; returns the
// first one, or GL_NO_ERROR.
GLenum checkGLError(const char* unit, const char* function, int line);

}  // namespace engine

#define QEV_CHECK_GL_ERROR(unit) ::engine::checkGLError((unit), __func__, __LINE__)
