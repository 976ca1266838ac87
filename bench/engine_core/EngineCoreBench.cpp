// Frame cost of the engine core: a running scene of N nodes with one action
// each (director frame: scheduler tick, action steps, visit, pool drain), and
// the scheduler alone with N per-frame updates. N runs from 1,000 to 10,000 so
// that the growth shows; the per-item rate should stay flat.
#include <benchmark/benchmark.h>

#include "engine/actions/MoveBy.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Sequence.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;

namespace {

// Ten nodes per branch so that the tree has depth as well as breadth.
void buildTree(Scene* scene, int count) {
    Node* branch = nullptr;
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 640), static_cast<float>(i % 960));
        ActionInterval* there = MoveBy::create(1, Point(10, 0));
        node->runAction(
            RepeatForever::create(i % 2 ? static_cast<ActionInterval*>(RotateBy::create(2, 360))
                                        : Sequence::createWithTwoActions(there, there->reverse())));
        if (i % 10 == 0) {
            scene->addChild(node);
            branch = node;
        } else {
            branch->addChild(node);
        }
    }
}

void BM_FrameWithActions(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    buildTree(scene, static_cast<int>(state.range(0)));
    director->mainLoop();
    for (auto _ : state) director->mainLoop();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_FrameWithActions)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

void BM_SchedulerPerFrameUpdates(benchmark::State& state) {
    Scheduler* scheduler = new Scheduler();
    std::vector<int> targets(static_cast<std::size_t>(state.range(0)));
    long calls = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        scheduler->scheduleUpdate(&targets[i], static_cast<int>(i % 3) - 1, false,
                                  [&calls](float) { ++calls; });
    }
    for (auto _ : state) scheduler->update(1.0f / 60);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scheduler->release();
}
BENCHMARK(BM_SchedulerPerFrameUpdates)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

// Building and dropping a tree: adding children in arrival order must stay cheap.
void BM_BuildAndReleaseTree(benchmark::State& state) {
    for (auto _ : state) {
        AutoreleasePool pool;
        Node* root = Node::create();
        for (int i = 0; i < state.range(0); ++i) root->addChild(Node::create(), i % 4);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndReleaseTree)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Unit(benchmark::kMicrosecond);

// Ending a scene whose nodes all have an action and an update: each node's
// cleanup leaves the scheduler and the action manager, which must not cost a
// walk over every other node.
void BM_EndSceneWithBusyNodes(benchmark::State& state) {
    Director* director = Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        buildTree(scene, static_cast<int>(state.range(0)));
        for (Node* branch : scene->getChildren()) {
            branch->scheduleUpdate();
            for (Node* leaf : branch->getChildren()) leaf->scheduleUpdate();
        }
        director->end();
        state.ResumeTiming();
        director->mainLoop();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EndSceneWithBusyNodes)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
