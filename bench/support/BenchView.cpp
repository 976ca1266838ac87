/*
 * Creates one GL view on first use and gives benchmarks the steps to fill a scene and draw it
 * there. A benchmark has to pass haveView before it calls drawFrame, which hands the view to the
 * renderer without testing for null.
 */
#include "bench/support/BenchView.h"

#include <GLES2/gl2.h>

#include "engine/nodes/Node.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace bench {

engine::EGLView* view() {
    // The initialiser runs once, so a failed creation is remembered as null and not tried again.
    static engine::EGLView* shared = [] {
        engine::EGLView* made = engine::EGLView::create(kWidth, kHeight);
        if (!made) return made;
        // Holds a reference for the rest of the run, so clearing the autorelease pool cannot
        // destroy the shared view.
        made->retain();
        made->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::EXACT_FIT);
        engine::FrameRenderer::setGLDefaults();
        return made;
    }();
    return shared;
}

bool haveView(benchmark::State& state) {
    if (view()) return true;
    state.SkipWithError("no GL context");
    return false;
}

void drawFrame(engine::Node* root) {
    engine::FrameRenderer::beginFrame(view());
    root->visit();
    engine::FrameRenderer::endFrame();
    glFinish();
}

void placeRandomly(engine::Node* node, std::mt19937& random, float side) {
    std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight), angle(0, 360);
    node->setPosition(engine::Point(x(random), y(random)));
    node->setRotation(angle(random));
    node->setScale(side / 16);
}

engine::Texture2D* addTexture(const std::vector<unsigned char>& rgba, int width, int height,
                              const char* key) {
    engine::Image image;
    image.initWithRawData(rgba.data(), width, height, true);
    return engine::TextureCache::getInstance()->addImage(&image, key);
}

}  // namespace bench
