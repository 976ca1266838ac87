/*
 * Redirects drawing into a texture and puts the GL state back afterwards. create() builds the
 * texture and its frame-buffer object through init and createTarget; begin() saves the bound
 * target and viewport in the object and pushes both matrices, and end() undoes this. Because the
 * saved state lives in each object, different targets may be nested, provided they end in reverse
 * order.
 */
#include "engine/renderer/FrameBuffer.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {

// Leaves the clear colour as it was: the frame's own clear relies on it.
void clearBound(float r, float g, float b, float a) {
    // Waiting quads were issued before the clear; drawn later, they would show on top of it.
    QuadBatch::flush();
    GLfloat previous[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    // Takes straight alpha and stores premultiplied colour: (1, 0, 0, 0.5) clears to (0.5, 0, 0,
    // 0.5).
    glClearColor(r * a, g * a, b * a, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

}  // namespace

FrameBuffer* FrameBuffer::create(int width, int height) {
    auto* buffer = new FrameBuffer();
    if (!buffer->init(width, height)) {
        // Gives up the sole reference; the destructor then frees whatever init had already made.
        buffer->release();
        return nullptr;
    }
    buffer->autorelease();
    return buffer;
}

FrameBuffer::~FrameBuffer() {
    // Destroyed between begin() and end(), it still has to restore the earlier target and pop its
    // two matrices.
    if (active_) end();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) texture_->release();
}

bool FrameBuffer::init(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    // Made once and refilled by createTarget, so a pointer from getTexture() stays the same when
    // the target is rebuilt.
    texture_ = new Texture2D();
    return createTarget();
}

bool FrameBuffer::createTarget() {
    contextGeneration_ = GLStateCache::contextGeneration();
    texture_->forgetGLTexture();
    Size size(static_cast<float>(width_), static_cast<float>(height_));
    // No pixels are passed; the transparent clear further down gives the texture its first
    // content.
    if (!texture_->initWithData(nullptr, Texture2D::PixelFormat::RGBA8888, width_, height_, size)) {
        return false;
    }
    texture_->setPremultipliedAlpha(true);

    // The binding is restored below, so making a target does not redirect the drawing in progress.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(),
                           0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) clearBound(0, 0, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    QEV_CHECK_GL_ERROR("engine/renderer/FrameBuffer");
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("FrameBuffer: a %dx%d target is incomplete (0x%04X)", width_, height_, status);
        return false;
    }
    return true;
}

void FrameBuffer::begin() {
    // Calls on one object do not nest: a second begin() does nothing, and the first end() closes
    // the target.
    if (active_) return;
    if (contextGeneration_ != GLStateCache::contextGeneration()) createTarget();
    active_ = true;
    QuadBatch::flush();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, previousViewport_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    MatrixStack::push(MatrixStack::Mode::Projection);
    // One unit is one pixel of the target: at 320x240, the point (160, 120) lands in the centre.
    MatrixStack::load(MatrixStack::Mode::Projection,
                      Matrix4::orthographic(0, static_cast<float>(width_), 0,
                                            static_cast<float>(height_), -1024, 1024));
    MatrixStack::push(MatrixStack::Mode::ModelView);
    MatrixStack::loadIdentity(MatrixStack::Mode::ModelView);
}

void FrameBuffer::end() {
    if (!active_) return;
    active_ = false;
    // Must run while this target is still bound, or its last quads would land in the earlier one.
    QuadBatch::flush();
    MatrixStack::pop(MatrixStack::Mode::ModelView);
    MatrixStack::pop(MatrixStack::Mode::Projection);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer_));
    glViewport(previousViewport_[0], previousViewport_[1], previousViewport_[2],
               previousViewport_[3]);
}

void FrameBuffer::clear(float r, float g, float b, float a) {
    bool wasActive = active_;
    // Outside begin()/end() the target is bound just for the clear, then everything is restored.
    if (!wasActive) begin();
    clearBound(r, g, b, a);
    if (!wasActive) end();
}

}  // namespace engine
