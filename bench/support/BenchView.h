// The headless GL view and frame helpers the render benchmarks share.
// Main thread only, as everything that touches GL.
#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/EGLView.h"

namespace engine {
class Texture2D;
}  // namespace engine

namespace bench {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

// One kWidth × kHeight view for the whole run, made on first use; null when
// there is no GL context.
engine::EGLView* view();

// False, and the benchmark skipped with a reason, when there is no view.
bool haveView(benchmark::State& state);

// One frame of the node tree, as the director draws it, waited for, so that a
// time is the whole frame, rasterising included.
void drawFrame(engine::Node* root);

// A random place and angle on the view, scaled so a 16 px texture is `side` px.
void placeRandomly(engine::Node* node, std::mt19937& random, float side);

// A texture in the shared cache under `key`, from `width` × `height` RGBA bytes.
engine::Texture2D* addTexture(const std::vector<unsigned char>& rgba, int width, int height,
                              const char* key);

// A retained node holding `count` sprites from `make(i)`, each its own draw,
// placed as placeRandomly does from the same seed every time.
template <class Make>
engine::Node* spritesOneByOne(int count, float side, Make make) {
    std::mt19937 random(1);
    engine::Node* root = engine::Node::create();
    root->retain();
    for (int i = 0; i < count; ++i) {
        engine::Sprite* sprite = make(i);
        placeRandomly(sprite, random, side);
        root->addChild(sprite);
    }
    engine::AutoreleasePool::current()->clear();
    return root;
}

}  // namespace bench
