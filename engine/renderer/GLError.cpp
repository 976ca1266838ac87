#include "engine/renderer/GLError.h"

#include "engine/base/Log.h"

namespace engine {

GLenum checkGLError(const char* unit, const char* function, int line) {
    GLenum first = GL_NO_ERROR;
    // glGetError hands out one flag per call; a lost context keeps answering, so bound the loop.
    for (int i = 0; i < 16; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        if (first == GL_NO_ERROR) first = error;
        logError("OpenGL error 0x%04X in %s %s %d\n", error, unit, function, line);
    }
    return first;
}

}  // namespace engine
