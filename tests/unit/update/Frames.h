// Runs engine frames until a condition holds, giving worker threads a moment
// between frames. The frame bound only keeps a broken test from hanging.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/director/Director.h"

namespace update_testing {

// Frames tick the scheduler only while the director animates.
inline void startFrames() {
    auto* director = engine::Director::getInstance();
    if (!director->isAnimating()) director->startAnimation();
}

inline bool runFramesUntil(const std::function<bool()>& done, int maxFrames = 60000) {
    startFrames();
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        engine::Director::getInstance()->mainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline void runFrames(int count) {
    startFrames();
    for (int i = 0; i < count; ++i) engine::Director::getInstance()->mainLoop();
}

}  // namespace update_testing
