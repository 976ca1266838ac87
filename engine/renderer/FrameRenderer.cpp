/*
 * Sets the GL state a new context needs, opens and closes each frame on the default frame buffer,
 * rebuilds GL objects after a lost context and saves the frame as a PNG. setGLDefaults must have
 * run before the first beginFrame, whose clear uses the colour set there. Quads are batched, so
 * the frame steps flush them before the target changes or the frame ends.
 */
#include "engine/renderer/FrameRenderer.h"

#include <GLES2/gl2.h>

#include "engine/platform/GLView.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

void FrameRenderer::setGLDefaults() {
    GLStateCache::invalidate();
    GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Opaque black, which beginFrame's clear relies on; code that changes the clear colour has to
    // restore it.
    glClearColor(0, 0, 0, 1);
    // Once a context: images larger than its textures are refused when decoded.
    GLint maxTextureSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);
    Image::setMaxTextureSide(maxTextureSide);
}

void FrameRenderer::beginFrame(GLView* view) {
    if (!view) return;
    Size design = view->getDesignResolutionSize();
    const Size& frame = view->getFrameSize();
    Rect viewport = view->getViewPortRect();
    // Without a design size, one unit is one frame unit and the viewport fills the frame.
    if (design.width <= 0 || design.height <= 0) {
        design = frame;
        viewport = Rect(0, 0, frame.width, frame.height);
    }
    QuadBatch::flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Scales frame and viewport alike: a 960x640 frame at zoom 0.5 covers 480x320 pixels. The
    // casts drop fractions.
    const float zoom = view->getFrameZoom();
    // The whole frame is cleared, bars outside the design area included.
    glViewport(0, 0, static_cast<GLsizei>(frame.width * zoom),
               static_cast<GLsizei>(frame.height * zoom));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(static_cast<GLint>(viewport.origin.x * zoom),
               static_cast<GLint>(viewport.origin.y * zoom),
               static_cast<GLsizei>(viewport.size.width * zoom),
               static_cast<GLsizei>(viewport.size.height * zoom));
    MatrixStack::setProjection2D(design);
    // Compiles the built-in programs if nodes were made before the context.
    ShaderCache::getInstance();
}

void FrameRenderer::endFrame() {
    QuadBatch::flush();
}

void FrameRenderer::reloadGLObjects() {
    // Noted before anything is rebuilt, because programs record the context generation when built
    // and are later compared with it.
    GLStateCache::noteContextLost();
    setGLDefaults();
    ShaderCache::getInstance()->reloadDefaultShaders();
    // After the shader reload, since it takes its program from the shader cache. FrameBuffer
    // targets are not remade here but at their next begin().
    DrawPrimitives::init();
    TextureCache::getInstance()->reloadAllTextures();
    Texture2D::reloadKeptImages();
}

bool FrameRenderer::saveFrameToPNG(GLView* view, const std::string& path) {
    if (!view || !view->isOpenGLReady()) return false;
    const Size& frame = view->getFrameSize();
    // Puts waiting quads into the picture, and must precede the bind so that they go to the target
    // they were meant for.
    QuadBatch::flush();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Image image;
    bool read = image.initWithFramebuffer(0, 0, static_cast<int>(frame.width),
                                          static_cast<int>(frame.height));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // A failed read writes no file.
    return read && image.saveToPNG(path);
}

}  // namespace engine
