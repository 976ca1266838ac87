// Frame times on the headless GL view (llvmpipe): 10,000 sprites through one
// sprite batch against the same sprites drawn one by one, and a 640 × 960 scene
// of 200 sprites and 10 labels run through the director's frame. Every frame
// ends with glFinish, so the time is the whole frame, rasterising included.
//
// The argument is the sprites' side in pixels. At 16 px the software rasteriser's
// fill time dominates both ways; at 2 px what is left is the cost per draw call
// that the batch saves. The floor is the same quads handed to GL directly, in
// one indexed draw with no engine in between: no batch can beat it. After the
// runs the bench prints the batch and the one-by-one frames against that floor,
// per sprite side, from the medians when repetitions are asked for.
//
//   build/bin/engine_render_bench --benchmark_repetitions=5
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchView.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace {

constexpr int kManySprites = 10000;

using bench::drawFrame;
using bench::haveView;
using bench::kWidth;
using bench::placeRandomly;
using bench::view;

// A 16 × 16 texture with a soft alpha edge, so blending does real work.
engine::Texture2D* spriteTexture() {
    static engine::Texture2D* texture = [] {
        std::vector<unsigned char> rgba(16 * 16 * 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                unsigned char* p = &rgba[(y * 16 + x) * 4];
                bool edge = x == 0 || y == 0 || x == 15 || y == 15;
                unsigned char alpha = edge ? 128 : 255;
                p[0] = static_cast<unsigned char>(x * 16 * alpha / 255);
                p[1] = static_cast<unsigned char>(y * 16 * alpha / 255);
                p[2] = static_cast<unsigned char>(128 * alpha / 255);
                p[3] = alpha;
            }
        }
        return bench::addTexture(rgba, 16, 16, "bench-sprite");
    }();
    return texture;
}

// Retained; the same places as the one-by-one tree.
engine::SpriteBatchNode* spritesInOneBatch(float side) {
    std::mt19937 random(1);
    engine::SpriteBatchNode* batch =
        engine::SpriteBatchNode::createWithTexture(spriteTexture(), kManySprites);
    batch->retain();
    for (int i = 0; i < kManySprites; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(spriteTexture());
        placeRandomly(sprite, random, side);
        batch->addChild(sprite);
    }
    return batch;
}

void BM_TenThousandSpritesInOneBatch(benchmark::State& state) {
    if (!haveView(state)) return;
    engine::SpriteBatchNode* batch = spritesInOneBatch(static_cast<float>(state.range(0)));
    engine::AutoreleasePool::current()->clear();
    for (auto _ : state) drawFrame(batch);
    state.counters["sprites"] = kManySprites;
    batch->release();
}
BENCHMARK(BM_TenThousandSpritesInOneBatch)
    ->Arg(16)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TenThousandSpritesOneByOne(benchmark::State& state) {
    if (!haveView(state)) return;
    engine::Node* root = bench::spritesOneByOne(
        kManySprites, static_cast<float>(state.range(0)),
        [](int) { return engine::Sprite::createWithTexture(spriteTexture()); });
    for (auto _ : state) drawFrame(root);
    state.counters["sprites"] = kManySprites;
    root->release();
}
BENCHMARK(BM_TenThousandSpritesOneByOne)
    ->Arg(16)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TenThousandQuadsRawGLFloor(benchmark::State& state) {
    if (!haveView(state)) return;
    engine::SpriteBatchNode* batch = spritesInOneBatch(static_cast<float>(state.range(0)));
    // One engine frame fills the atlas; from then on only GL draws it.
    drawFrame(batch);
    engine::TextureAtlas* atlas = batch->getTextureAtlas();
    engine::GLProgram* program = batch->getShaderProgram();
    for (auto _ : state) {
        engine::FrameRenderer::beginFrame(view());
        program->use();
        program->setUniformsForBuiltins();
        atlas->drawQuads();
        glFinish();
    }
    batch->release();
    engine::AutoreleasePool::current()->clear();
}
BENCHMARK(BM_TenThousandQuadsRawGLFloor)
    ->Arg(16)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SceneOf200SpritesAnd10Labels(benchmark::State& state) {
    if (!haveView(state)) return;
    std::mt19937 random(2);
    engine::Scene* scene = engine::Scene::create();
    for (int i = 0; i < 200; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(spriteTexture());
        placeRandomly(sprite, random, 64);
        scene->addChild(sprite, i % 5);
    }
    for (int i = 0; i < 10; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Label number %d: 0123456789", i);
        engine::LabelTTF* label = engine::LabelTTF::create(text, "", 28);
        label->setPosition(engine::Point(kWidth / 2.f, 60.f + 90.f * i));
        scene->addChild(label, 10);
    }
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view());
    // The benchmark runs this function more than once; the first run starts the director.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    for (auto _ : state) {
        director->mainLoop();
        glFinish();
    }
}
BENCHMARK(BM_SceneOf200SpritesAnd10Labels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console output, then each drawing way against the floor of the same side.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            // One figure per name: the median when there are repetitions.
            if (!aggregate && run.repetitions > 1) continue;
            times_[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* side : {"16", "2"}) {
            auto floor =
                times_.find(std::string("BM_TenThousandQuadsRawGLFloor/") + side + "/real_time");
            if (floor == times_.end() || floor->second <= 0) continue;
            for (const char* way :
                 {"BM_TenThousandSpritesInOneBatch", "BM_TenThousandSpritesOneByOne"}) {
                auto it = times_.find(std::string(way) + "/" + side + "/real_time");
                if (it == times_.end()) continue;
                std::printf("%s/%s against the GL floor: %.2fx\n", way, side,
                            it->second / floor->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
