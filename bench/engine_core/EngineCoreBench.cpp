// Frame cost of the engine core: a running scene of N nodes with one action
// each (director frame: scheduler tick, action steps, visit, pool drain), and
// the scheduler alone with N per-frame updates. N runs from 1,000 to 100,000 so
// that the growth shows; the per-item rate should stay flat. The floors beside
// them do the same work on flat arrays, for ratios taken in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/actions/MoveBy.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Sequence.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Geometry.h"
#include "engine/base/PointerMap.h"
#include "engine/renderer/Matrix4.h"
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
    ->Range(1000, 100000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

// Floor of a frame: the same action math and transforms over flat arrays in
// tree order, each node's matrix multiplied by its parent's as a visit does.
// It leaves out what a scene needs to be one (virtual calls, separate objects,
// the pool, the scheduler's entries), so no frame of N nodes can be cheaper.
struct FlatNode {
    float x, y, rotation;
    float elapsed, duration, dx, dr;
    std::int32_t parent;  // index, -1 for the scene
};

void BM_FrameFloorFlatArrays(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<FlatNode> nodes(count);
    std::int32_t branch = -1;
    for (std::size_t i = 0; i < count; ++i) {
        bool rotates = i % 2 != 0;
        if (i % 10 == 0) branch = static_cast<std::int32_t>(i);
        nodes[i] = FlatNode{static_cast<float>(i % 640),
                            static_cast<float>(i % 960),
                            0,
                            0,
                            2.0f,
                            rotates ? 0.0f : 10.0f,
                            rotates ? 360.0f : 0.0f,
                            i % 10 == 0 ? -1 : branch};
    }
    std::vector<Matrix4> world(count);
    const Matrix4 root = Matrix4::identity();
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            FlatNode& n = nodes[i];
            // A repeated move there and back, or a repeated turn.
            float before = n.elapsed;
            n.elapsed = std::fmod(n.elapsed + dt, n.duration);
            float half = n.duration / 2;
            float sign = before < half ? 1.0f : -1.0f;
            n.x += sign * n.dx * dt / half;
            n.rotation += n.dr * dt / n.duration;
            AffineTransform t = AffineTransform::rotationDegrees(n.rotation)
                                    .then(AffineTransform::translation(n.x, n.y));
            const Matrix4& parent = n.parent < 0 ? root : world[static_cast<std::size_t>(n.parent)];
            world[i] = parent * Matrix4::fromAffine(t);
        }
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameFloorFlatArrays)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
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
    ->Range(1000, 100000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

// Floor of ending a scene: N node-sized and N action-sized blocks freed, each
// with its entry in a table of targets. It leaves out the walks and the calls
// that tell nodes they leave, which a scene cannot skip; what is left is the
// least any teardown of N nodes with one action each must do.
struct NodeSized {
    unsigned char bytes[sizeof(Node)];
};
struct ActionSized {
    unsigned char bytes[sizeof(RepeatForever)];
};

void BM_EndSceneFloorFreeNodesAndActions(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<NodeSized*> nodes(count);
    std::vector<ActionSized*> actions(count);
    for (auto _ : state) {
        state.PauseTiming();
        PointerMap<ActionSized*> table;
        for (std::size_t i = 0; i < count; ++i) {
            nodes[i] = new NodeSized;
            actions[i] = new ActionSized;
            table.insert(nodes[i], actions[i]);
        }
        state.ResumeTiming();
        for (std::size_t i = 0; i < count; ++i) {
            delete *table.find(nodes[i]);
            table.erase(nodes[i]);
            delete nodes[i];
        }
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EndSceneFloorFreeNodesAndActions)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
