#include "engine/renderer/GLError.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"

namespace engine {
namespace {

bool drawChecksFromEnvironment() {
    const char* setting = std::getenv("QEV_GL_DRAW_CHECKS");
    if (setting && *setting) return std::strcmp(setting, "0") != 0;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

bool g_drawChecks = drawChecksFromEnvironment();

}  // namespace

bool drawErrorChecks() {
    return g_drawChecks;
}

void setDrawErrorChecks(bool on) {
    g_drawChecks = on;
}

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
