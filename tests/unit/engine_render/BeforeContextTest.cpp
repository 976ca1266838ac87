// Its own binary: nothing here may make a GL context before the test does.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextureCache.h"

namespace {

// A host may build nodes before its surface exists; they must draw once it does.
TEST(BeforeContextTest, NodesMadeBeforeTheContextDrawOnceItExists) {
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    engine::Sprite* sprite = engine::Sprite::create();  // untextured: its colour
    ASSERT_NE(sprite, nullptr);
    sprite->retain();
    sprite->setTextureRect(engine::Rect(0, 0, 10, 10));
    sprite->setColor(engine::Color3B(0, 255, 0));
    sprite->setPosition(engine::Point(20, 20));

    render_test::beginFrame();
    sprite->visit();
    EXPECT_COLOR_NEAR(render_test::pixelAt(render_test::readFrame(), 20, 20),
                      engine::Color4B(0, 255, 0, 255));
    sprite->release();
    engine::AutoreleasePool::current()->clear();
}

// Images decode before any context (and in tools without GL) within a fixed
// side; the context's own largest texture replaces it once there is one.
TEST(BeforeContextTest, ImagesAreLimitedToAFixedSideUntilAContextTellsItsOwn) {
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(engine::Image::maxSide(), engine::Image::kDefaultMaxSide);
    EXPECT_EQ(engine::Image::maxPixels(), engine::Image::kMaxPixels);

    render_test::beginFrame();
    GLint glSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glSide);
    ASSERT_GT(glSide, 0);
    EXPECT_EQ(engine::Image::maxSide(), glSide);
}

// The launcher starts the display aside while it does other work; the first
// view, made on another thread, waits for it and draws.
TEST(BeforeContextTest, ADisplayInitialisedAsideServesTheFirstView) {
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    engine::EGLView::initialiseDisplayAside();
    engine::EGLView::initialiseDisplayAside();  // once per process: nothing more
    engine::EGLView* view = engine::EGLView::create(16, 8);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    engine::AutoreleasePool::current()->clear();
}

}  // namespace
