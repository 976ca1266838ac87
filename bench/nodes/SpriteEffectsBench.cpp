// Frame times on the headless GL view (llvmpipe) of the core's effect nodes:
// 1,000 CZSprites with a brightness effect against 1,000 plain engine sprites of
// the same texture and size, each drawn by itself, and against their floor (the
// same quads in one draw of a minimal brightness program,
// BM_BrightnessSpritesOneDrawFloor); and 200 nine-slices of
// different sizes, drawn as they stand and laid out again after a size change
// (the difference of the two is the layout's cost), and the layout alone.
// Every frame ends with glFinish, so the time is the whole frame, rasterising
// included. The shaders are the demo game's.
//
// The argument is the sprites' side in pixels: at 32 px the fragment work of the
// colour matrix shows (llvmpipe draws the built-in texture-times-colour program
// on a fast path that any program with more arithmetic leaves), at 2 px what is
// left is the cost per draw call.
//
//   build/bin/effects_bench
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <vector>

#include "bench/support/BenchView.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Matrix4.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "nodes/CZScale9Sprite.h"
#include "nodes/CZSprite.h"

namespace {

constexpr int kSprites = 1000;
constexpr int kNineSlices = 200;

using bench::drawFrame;
using bench::placeRandomly;

// The view, with the demo game's resources behind it for the effect shaders.
bool haveView(benchmark::State& state) {
    if (!bench::haveView(state)) return false;
    static const bool rooted =
        (engine::FileUtils::getInstance()->setResourceRoot(QEV_DEMO_RESOURCES), true);
    return rooted;
}

// 16 x 16, opaque, a gradient so that the colour matrix has work on every texel.
engine::Texture2D* spriteTexture() {
    static engine::Texture2D* texture = [] {
        std::vector<unsigned char> rgba(16 * 16 * 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                unsigned char* p = &rgba[(y * 16 + x) * 4];
                p[0] = static_cast<unsigned char>(x * 16);
                p[1] = static_cast<unsigned char>(y * 16);
                p[2] = 128;
                p[3] = 255;
            }
        }
        return bench::addTexture(rgba, 16, 16, "bench-effect-sprite");
    }();
    return texture;
}

template <class Make>
void framesOneByOne(benchmark::State& state, Make make) {
    if (!haveView(state)) return;
    engine::Node* root = bench::spritesOneByOne(kSprites, static_cast<float>(state.range(0)), make);
    for (auto _ : state) drawFrame(root);
    state.counters["sprites"] = kSprites;
    root->release();
    engine::AutoreleasePool::current()->clear();
}

void BM_PlainSprites(benchmark::State& state) {
    framesOneByOne(state, [](int) { return engine::Sprite::createWithTexture(spriteTexture()); });
}
BENCHMARK(BM_PlainSprites)->Arg(32)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrightnessSprites(benchmark::State& state) {
    framesOneByOne(state, [](int i) {
        CZSprite* sprite = CZSprite::createWithTexture(spriteTexture());
        sprite->setBrightness(static_cast<float>(i % 200 - 100));
        return sprite;
    });
}
BENCHMARK(BM_BrightnessSprites)->Arg(32)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor of the brightness sprites: the same quads (the same places, texture
// and brightness values) in one indexed draw of a minimal brightness program,
// texture plus the sprite's offset per vertex, clamped, with no engine in
// between. It leaves out the vertex colour (the sprites are untinted), the
// colour matrix (brightness only adds an offset) and any per-sprite state, so
// no way of drawing these sprites, batched or not, can do less.
constexpr const char* kFloorVertex = R"(
attribute vec4 a_position;
attribute float a_offset;
attribute vec2 a_texCoord;
uniform mat4 u_matrix;
varying vec2 v_texCoord;
varying float v_offset;
void main() {
    gl_Position = u_matrix * a_position;
    v_texCoord = a_texCoord;
    v_offset = a_offset;
}
)";
constexpr const char* kFloorFragment = R"(
precision mediump float;
varying vec2 v_texCoord;
varying float v_offset;
uniform sampler2D u_texture;
void main() {
    vec4 colour = texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(clamp(colour.rgb + v_offset * colour.a, 0.0, colour.a), colour.a);
}
)";

GLuint compiled(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

struct FloorVertex {
    float x, y, u, v, offset;
};

void BM_BrightnessSpritesOneDrawFloor(benchmark::State& state) {
    if (!haveView(state)) return;
    engine::Node* root =
        bench::spritesOneByOne(kSprites, static_cast<float>(state.range(0)), [](int i) {
            CZSprite* sprite = CZSprite::createWithTexture(spriteTexture());
            sprite->setBrightness(static_cast<float>(i % 200 - 100));
            return sprite;
        });
    // Every corner through its sprite's transform once, outside the loop.
    std::vector<FloorVertex> vertices;
    std::vector<GLushort> indices;
    for (engine::Node* child : root->getChildren()) {
        auto* sprite = static_cast<CZSprite*>(child);
        const engine::AffineTransform toWorld = sprite->nodeToWorldTransform();
        const float offset = sprite->getBrightness() / 200;
        const auto first = static_cast<GLushort>(vertices.size());
        const engine::V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        for (const engine::V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            engine::Point p = toWorld.apply(engine::Point(corner->vertices.x, corner->vertices.y));
            vertices.push_back({p.x, p.y, corner->texCoords.u, corner->texCoords.v, offset});
        }
        for (int corner : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<GLushort>(first + corner));
    }
    GLuint vertex = compiled(GL_VERTEX_SHADER, kFloorVertex);
    GLuint fragment = compiled(GL_FRAGMENT_SHADER, kFloorFragment);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, engine::kVertexAttribPosition, "a_position");
    glBindAttribLocation(program, engine::kVertexAttribColor, "a_offset");
    glBindAttribLocation(program, engine::kVertexAttribTexCoord, "a_texCoord");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!vertex || !fragment || !linked) {
        glDeleteProgram(program);
        root->release();
        state.SkipWithError("the floor's program does not build");
        return;
    }
    const GLint matrix = glGetUniformLocation(program, "u_matrix");
    const GLint texture = glGetUniformLocation(program, "u_texture");
    constexpr GLsizei kStride = sizeof(FloorVertex);
    const auto* base = reinterpret_cast<const unsigned char*>(vertices.data());
    for (auto _ : state) {
        engine::FrameRenderer::beginFrame(bench::view());
        const engine::Matrix4 mvp =
            engine::MatrixStack::top(engine::MatrixStack::Mode::Projection) *
            engine::MatrixStack::top(engine::MatrixStack::Mode::ModelView);
        // Through the engine's state cache, so that the benchmarks after this
        // one find GL as the cache says.
        engine::GLStateCache::useProgram(program);
        glUniformMatrix4fv(matrix, 1, GL_FALSE, mvp.m);
        glUniform1i(texture, 0);
        engine::GLStateCache::blendFunc(engine::kBlendPremultiplied.src,
                                        engine::kBlendPremultiplied.dst);
        engine::GLStateCache::bindArrayBuffer(0);
        engine::GLStateCache::bindElementArrayBuffer(0);
        engine::GLStateCache::bindTexture2D(spriteTexture()->getName());
        engine::GLStateCache::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
        glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(FloorVertex, x));
        glVertexAttribPointer(engine::kVertexAttribColor, 1, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(FloorVertex, offset));
        glVertexAttribPointer(engine::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(FloorVertex, u));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT,
                       indices.data());
        glFinish();
    }
    state.counters["sprites"] = kSprites;
    engine::GLStateCache::deleteProgram(program);
    root->release();
    engine::AutoreleasePool::current()->clear();
}
BENCHMARK(BM_BrightnessSpritesOneDrawFloor)
    ->Arg(32)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

engine::Texture2D* panelTexture() {
    static engine::Texture2D* texture = [] {
        std::vector<unsigned char> rgba(48 * 48 * 4, 200);
        return bench::addTexture(rgba, 48, 48, "bench-panel");
    }();
    return texture;
}

// Both kinds in one loop, a plain frame and an effect frame in turn, so that a
// busy machine weighs on both alike; the counters are the mean frame times and
// their ratio.
void BM_BrightnessOverPlainInTurn(benchmark::State& state) {
    if (!haveView(state)) return;
    const float side = static_cast<float>(state.range(0));
    engine::Node* plain = engine::Node::create();
    engine::Node* effect = engine::Node::create();
    plain->retain();
    effect->retain();
    std::mt19937 plainRandom(1), effectRandom(1);
    for (int i = 0; i < kSprites; ++i) {
        engine::Sprite* a = engine::Sprite::createWithTexture(spriteTexture());
        placeRandomly(a, plainRandom, side);
        plain->addChild(a);
        CZSprite* b = CZSprite::createWithTexture(spriteTexture());
        b->setBrightness(static_cast<float>(i % 200 - 100));
        placeRandomly(b, effectRandom, side);
        effect->addChild(b);
    }
    engine::AutoreleasePool::current()->clear();
    drawFrame(plain);
    drawFrame(effect);
    using Clock = std::chrono::steady_clock;
    double plainSeconds = 0, effectSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        drawFrame(plain);
        auto middle = Clock::now();
        drawFrame(effect);
        auto end = Clock::now();
        plainSeconds += std::chrono::duration<double>(middle - start).count();
        effectSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plainSeconds / frames * 1000;
    state.counters["effect_ms"] = effectSeconds / frames * 1000;
    state.counters["ratio"] = plainSeconds > 0 ? effectSeconds / plainSeconds : 0;
    plain->release();
    effect->release();
    engine::AutoreleasePool::current()->clear();
}
BENCHMARK(BM_BrightnessOverPlainInTurn)
    ->Arg(32)
    ->Arg(16)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// 200 nine-slices in a grid, each of its own size.
engine::Node* nineSlices(std::vector<CZScale9Sprite*>& out) {
    engine::Node* root = engine::Node::create();
    root->retain();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> w(40, 200), h(40, 120);
    for (int i = 0; i < kNineSlices; ++i) {
        auto* node = new CZScale9Sprite();
        node->initWithBatchNode(engine::SpriteBatchNode::createWithTexture(panelTexture(), 9),
                                engine::Rect(0, 0, 48, 48), engine::Rect(16, 16, 16, 16));
        node->autorelease();
        node->setPreferredSize(engine::Size(w(random), h(random)));
        node->setPosition(engine::Point(static_cast<float>(40 + (i % 10) * 60),
                                        static_cast<float>(40 + (i / 10) * 45)));
        root->addChild(node);
        out.push_back(node);
    }
    return root;
}

// Every nine-slice one pixel wider and higher (or narrower and lower).
void resize(const std::vector<CZScale9Sprite*>& nodes, float grow) {
    for (CZScale9Sprite* node : nodes) {
        engine::Size size = node->getPreferredSize();
        node->setPreferredSize(engine::Size(size.width + grow, size.height + grow));
    }
}

void finishNineSlices(benchmark::State& state, engine::Node* root) {
    state.counters["nine-slices"] = kNineSlices;
    root->release();
    engine::AutoreleasePool::current()->clear();
}

void BM_NineSlicesFrame(benchmark::State& state) {
    if (!haveView(state)) return;
    std::vector<CZScale9Sprite*> nodes;
    engine::Node* root = nineSlices(nodes);
    drawFrame(root);  // the first layout
    for (auto _ : state) drawFrame(root);
    finishNineSlices(state, root);
}
BENCHMARK(BM_NineSlicesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NineSlicesResizedFrame(benchmark::State& state) {
    if (!haveView(state)) return;
    std::vector<CZScale9Sprite*> nodes;
    engine::Node* root = nineSlices(nodes);
    drawFrame(root);
    float grow = 1;
    for (auto _ : state) {
        grow = -grow;
        resize(nodes, grow);
        drawFrame(root);
    }
    finishNineSlices(state, root);
}
BENCHMARK(BM_NineSlicesResizedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layout alone: the batches are hidden, so the visit lays the pieces out
// and draws nothing.
void BM_NineSlicesLayoutOnly(benchmark::State& state) {
    if (!haveView(state)) return;
    std::vector<CZScale9Sprite*> nodes;
    engine::Node* root = nineSlices(nodes);
    for (CZScale9Sprite* node : nodes) node->getScale9Image()->setVisible(false);
    root->visit();
    float grow = 1;
    for (auto _ : state) {
        grow = -grow;
        resize(nodes, grow);
        root->visit();
    }
    finishNineSlices(state, root);
}
BENCHMARK(BM_NineSlicesLayoutOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
