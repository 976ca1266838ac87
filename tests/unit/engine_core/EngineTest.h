// Shared fixture: a clean director before each test, and a check that every
// engine object made during the test is gone after the director has ended and
// the pool has been drained.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Scene.h"
#include "engine/notification/NotificationCenter.h"
#include "engine/scheduler/Scheduler.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        director()->getScheduler();
        engine::NotificationCenter::getInstance();
        engine::AutoreleasePool::current()->clear();
        liveAtStart_ = engine::Ref::liveObjectCount();
        director()->setAnimationInterval(0.25);
    }

    void TearDown() override {
        engine::Director* d = director();
        if (!d->getScenes().empty() || d->getRunningScene()) {
            d->end();
            d->mainLoop();
        }
        d->resume();
        d->setOpenGLView(nullptr);
        d->getTouchDispatcher()->removeAllDelegates();
        d->setAnimationInterval(1.0 / 60);
        engine::AutoreleasePool::current()->clear();
        if (checkLeaks_) {
            EXPECT_EQ(engine::Ref::liveObjectCount(), liveAtStart_) << "engine objects leaked";
        }
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void drain() { engine::AutoreleasePool::current()->clear(); }
    // n frames of 0.25 s each.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director()->mainLoop();
    }

    // A running scene (one frame has passed to bring it in).
    static engine::Scene* startScene() {
        engine::Scene* scene = engine::Scene::create();
        director()->runWithScene(scene);
        director()->mainLoop();
        return scene;
    }

    bool checkLeaks_ = true;

private:
    long liveAtStart_ = 0;
};
