// Frame times on the headless GL view (llvmpipe) for the fog layer and the
// stroked labels. Every frame ends with glFinish, so a time is the whole frame.
//
// - One random setTile, then a frame, on a 16 × 16 grid and a 256 × 256 grid of
//   the same screen area (512 × 512 pixels): only the changed quad travels, so
//   the big grid costs what its extra vertices cost, not 1.5 MiB of upload. The
//   "resend" variant uploads the whole grid every frame, as the atlas did before.
// - A full 256 × 256 fog frame against the GL floor: the same quads from a
//   vertex buffer of our own, one indexed draw, no engine in between.
// - createStroke of a 200 × 40 label; a frame of 50 stroked labels against 50
//   labels plus 50 textured quads of the stroke textures' size.
//
//   build/bin/nodes_bench
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/support/BenchView.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Sprite.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "nodes/CXLabelTTF.h"
#include "nodes/CYLabelTTF.h"
#include "nodes/CZBattleFog.h"

namespace {

constexpr int kGridPixels = 512;

using bench::drawFrame;
using bench::haveView;
using bench::view;

// Four 8 × 8 tile images with alpha, side by side.
engine::Texture2D* fogTexture() {
    static engine::Texture2D* texture = [] {
        std::vector<unsigned char> rgba(32 * 8 * 4);
        for (int x = 0; x < 32; ++x) {
            for (int y = 0; y < 8; ++y) {
                unsigned char* p = &rgba[(y * 32 + x) * 4];
                const unsigned char alpha = static_cast<unsigned char>(60 + (x / 8) * 60);
                p[0] = p[1] = p[2] = static_cast<unsigned char>(alpha / 2);
                p[3] = alpha;
            }
        }
        return bench::addTexture(rgba, 32, 8, "bench-fog");
    }();
    return texture;
}

CZBattleFog* makeFog(int side) {
    CZBattleFog* fog = CZBattleFog::create();
    const int tile = kGridPixels / side;
    fog->initWithTexture(fogTexture(), side, side, tile, tile);
    for (int k = 0; k < 4; ++k) fog->setTileSpritePos(k, static_cast<float>(8 * k), 0);
    std::mt19937 random(3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            fog->setTile(static_cast<uint8_t>(random() % 4), engine::Point(x, y));
        }
    }
    fog->setPosition(64, 200);
    fog->retain();
    engine::AutoreleasePool::current()->clear();
    return fog;
}

enum class Frame { Whole, Resend, OneQuadDrawn };

void setTileFrames(benchmark::State& state, Frame frame) {
    if (!haveView(state)) return;
    const int side = static_cast<int>(state.range(0));
    CZBattleFog* fog = makeFog(side);
    drawFrame(fog);
    if (frame == Frame::OneQuadDrawn) fog->setQuadsToDraw(1);
    std::mt19937 random(4);
    std::uniform_int_distribution<int> cell(0, side - 1);
    fog->getTextureAtlas()->resetStatistics();
    for (auto _ : state) {
        fog->setTile(static_cast<uint8_t>(random() % 4), engine::Point(cell(random), cell(random)));
        if (frame == Frame::Resend) fog->getTextureAtlas()->setDirty(true);
        drawFrame(fog);
    }
    const auto& statistics = fog->getTextureAtlas()->getStatistics();
    state.counters["bytes/frame"] = benchmark::Counter(
        static_cast<double>(statistics.uploadedBytes) / static_cast<double>(state.iterations()));
    state.counters["quads"] = side * side;
    fog->release();
}

void BM_FogSetTileThenFrame(benchmark::State& state) {
    setTileFrames(state, Frame::Whole);
}
BENCHMARK(BM_FogSetTileThenFrame)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FogSetTileThenFrameResendingAll(benchmark::State& state) {
    setTileFrames(state, Frame::Resend);
}
BENCHMARK(BM_FogSetTileThenFrameResendingAll)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same, drawing one quad only: what is left is setTile and the upload, the
// part that depends on the grid's size when the whole grid travels.
void BM_FogSetTileThenOneQuadFrame(benchmark::State& state) {
    setTileFrames(state, Frame::OneQuadDrawn);
}
BENCHMARK(BM_FogSetTileThenOneQuadFrame)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_FogSetTileThenOneQuadFrameResendingAll(benchmark::State& state) {
    if (!haveView(state)) return;
    CZBattleFog* fog = makeFog(static_cast<int>(state.range(0)));
    drawFrame(fog);
    fog->setQuadsToDraw(1);
    for (auto _ : state) {
        fog->setTile(1, engine::Point(3, 3));
        fog->getTextureAtlas()->setDirty(true);
        drawFrame(fog);
    }
    fog->release();
}
BENCHMARK(BM_FogSetTileThenOneQuadFrameResendingAll)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_FogFull256Frame(benchmark::State& state) {
    if (!haveView(state)) return;
    CZBattleFog* fog = makeFog(256);
    drawFrame(fog);
    for (auto _ : state) drawFrame(fog);
    fog->release();
}
BENCHMARK(BM_FogFull256Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same quads, colour uniform and texture, drawn by GL alone.
void BM_FogFull256RawGLFloor(benchmark::State& state) {
    if (!haveView(state)) return;
    CZBattleFog* fog = makeFog(256);
    const unsigned int quads = fog->getTextureAtlas()->getTotalQuads();
    std::vector<GLuint> indices(quads * 6);
    for (unsigned int i = 0; i < quads; ++i) {
        const GLuint b = i * 4;
        const GLuint pattern[6] = {b, b + 1, b + 2, b + 3, b + 2, b + 1};
        std::copy(pattern, pattern + 6, &indices[i * 6]);
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    engine::GLStateCache::bindArrayBuffer(buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(engine::V3F_C4B_T2F_Quad) * quads,
                 fog->getTextureAtlas()->getQuads(), GL_STATIC_DRAW);
    engine::GLStateCache::bindElementArrayBuffer(buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLuint) * indices.size(), indices.data(),
                 GL_STATIC_DRAW);
    engine::GLProgram* program = fog->getShaderProgram();
    const GLsizei stride = sizeof(engine::V3F_C4B_T2F);
    for (auto _ : state) {
        engine::FrameRenderer::beginFrame(view());
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4f(program->getUniformLocationForName(engine::kUniformColor),
                                          1, 1, 1, 1);
        engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        engine::GLStateCache::bindTexture2D(fogTexture()->getName());
        engine::GLStateCache::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
        engine::GLStateCache::bindArrayBuffer(buffers[0]);
        engine::GLStateCache::bindElementArrayBuffer(buffers[1]);
        glVertexAttribPointer(engine::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(0));
        glVertexAttribPointer(engine::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(12));
        glVertexAttribPointer(engine::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(16));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                       nullptr);
        engine::GLStateCache::bindArrayBuffer(0);
        engine::GLStateCache::bindElementArrayBuffer(0);
        glFinish();
    }
    engine::GLStateCache::deleteBuffers(2, buffers);
    fog->release();
}
BENCHMARK(BM_FogFull256RawGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

CXLabelTTF* strokedLabel(const char* text, float x, float y) {
    CXLabelTTF* node = CXLabelTTF::create();
    CYLabelTTF* label = node->createLabel();
    label->setFontSize(24);
    label->setDimensions(engine::Size(200, 40));
    label->setString(text);
    cxFontDefinition definition;
    definition.m_stroke = {true, engine::Color3B(200, 40, 20), 2};
    node->initWithCxTextDefinition(&definition);
    node->setPosition(x, y);
    return node;
}

void BM_CreateStroke200x40(benchmark::State& state) {
    if (!haveView(state)) return;
    CXLabelTTF* node = strokedLabel("Stroked label", 320, 480);
    node->retain();
    for (auto _ : state) {
        node->createStroke();
        glFinish();
    }
    node->release();
    engine::AutoreleasePool::current()->clear();
}
BENCHMARK(BM_CreateStroke200x40)->Unit(benchmark::kMicrosecond)->UseRealTime();

engine::Point labelPlace(int i) {
    return engine::Point(110.f + 210.f * static_cast<float>(i % 3),
                         40.f + 55.f * static_cast<float>(i / 3));
}

void BM_FiftyStrokedLabelsFrame(benchmark::State& state) {
    if (!haveView(state)) return;
    engine::Node* root = engine::Node::create();
    root->retain();
    for (int i = 0; i < 50; ++i) {
        engine::Point p = labelPlace(i);
        root->addChild(strokedLabel("Stroked label", p.x, p.y));
    }
    engine::AutoreleasePool::current()->clear();
    for (auto _ : state) drawFrame(root);
    root->release();
}
BENCHMARK(BM_FiftyStrokedLabelsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 50 labels, each with a plain textured quad of its stroke texture's size under it.
void BM_FiftyLabelsPlusFiftyQuadsFrame(benchmark::State& state) {
    if (!haveView(state)) return;
    engine::Node* root = engine::Node::create();
    root->retain();
    // Kept, not drawn: their render textures own the quads' textures.
    engine::Node* strokes = engine::Node::create();
    strokes->retain();
    for (int i = 0; i < 50; ++i) {
        engine::Point p = labelPlace(i);
        CXLabelTTF* stroked = strokedLabel("Stroked label", p.x, p.y);
        strokes->addChild(stroked);
        engine::Texture2D* strokeTexture = stroked->getStrokeTexture()->getSprite()->getTexture();
        engine::Sprite* quad = engine::Sprite::createWithTexture(strokeTexture);
        quad->setPosition(p);
        root->addChild(quad);
        CYLabelTTF* label = CYLabelTTF::create(*stroked->getLabel());
        label->setPosition(p);
        root->addChild(label);
    }
    engine::AutoreleasePool::current()->clear();
    for (auto _ : state) drawFrame(root);
    root->release();
    strokes->release();
}
BENCHMARK(BM_FiftyLabelsPlusFiftyQuadsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
