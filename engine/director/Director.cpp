/*
 * Runs the frame and the changes between scenes. The scene calls only edit the stack and note the
 * wanted scene in nextScene_; mainLoop later lets setNextScene do the switch, and end() likewise
 * only sets a flag that leads to purge. The stack holds one reference to each of its entries and
 * runningScene_ holds another, so a scene taken off the stack lives until it has left the screen.
 */
#include "engine/director/Director.h"

#include <chrono>

#include "engine/actions/ActionManager.h"
#include "engine/base/Assert.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Scene.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {
namespace {

// A steady clock is not moved by changes to the system time, so measured spans are never negative.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Nodes and touches sit below the director; wherever the director is linked they
// reach it through these, and making it stays lazy as for every other caller.
const bool registered = [] {
    NodeHost::setProvider([]() -> NodeHost* { return Director::getInstance(); });
    Touch::setLocationConverter(
        [](const Point& screenPoint) { return Director::getInstance()->convertToGL(screenPoint); });
    return true;
}();

}  // namespace

Director* Director::getInstance() {
    static Director* instance = new Director();
    return instance;
}

Director::Director() {
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    ActionManager* manager = actionManager_;
    // Actions advance through the scheduler, which is why pausing the scheduler tick also halts
    // them.
    scheduler_->scheduleUpdate(manager, Scheduler::kPrioritySystem, false,
                               [manager](float dt) { manager->update(dt); });
    touchDispatcher_ = new TouchDispatcher();
}

ActionRunner* Director::getActionRunner() const {
    return actionManager_;
}

Director::~Director() {
    if (glView_) glView_->release();
    touchDispatcher_->release();
    actionManager_->release();
    scheduler_->release();
}

void Director::setOpenGLView(GLView* view) {
    assignRetained(glView_, view);
}

Size Director::getWinSize() const {
    return glView_ ? glView_->getDesignResolutionSize() : Size();
}

Size Director::getWinSizeInPixels() const {
    return glView_ ? glView_->getFrameSize() : Size();
}

Size Director::getVisibleSize() const {
    return glView_ ? glView_->getVisibleSize() : Size();
}

Point Director::getVisibleOrigin() const {
    return glView_ ? glView_->getVisibleOrigin() : Point();
}

Point Director::convertToGL(const Point& screenPoint) const {
    return glView_ ? glView_->convertToGL(screenPoint) : screenPoint;
}

Point Director::convertToUI(const Point& glPoint) const {
    return glView_ ? glView_->convertToUI(glPoint) : glPoint;
}

void Director::runWithScene(Scene* scene) {
    QEV_ASSERT(scene != nullptr,
               "This command can only be used to start the Director. Scene must be non-nil");
    QEV_ASSERT(
        runningScene_ == nullptr,
        "This command can only be used to start the Director. There is already a scene present.");
    // Repeats the asserted conditions, so that a wrong call changes nothing if execution goes on
    // past the assertions.
    if (!scene || runningScene_) return;
    ended_ = false;
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    QEV_ASSERT(scene != nullptr, "the scene should not be null");
    if (!scene) return;
    ended_ = false;
    // The covered scene will come back, so it must not be cleaned up when setNextScene takes it
    // off the screen.
    sendCleanupToScene_ = false;
    scene->retain();
    scenes_.push_back(scene);
    nextScene_ = scene;
}

void Director::replaceScene(Scene* scene) {
    QEV_ASSERT(scene != nullptr, "the scene should not be null");
    if (!scene) return;
    if (scenes_.empty()) {
        runWithScene(scene);
        return;
    }
    sendCleanupToScene_ = true;
    // Retain comes first: if the scene is already on top, releasing it first could destroy it.
    scene->retain();
    scenes_.back()->release();
    scenes_.back() = scene;
    nextScene_ = scene;
}

void Director::popScene() {
    QEV_ASSERT(!scenes_.empty(), "running scene should not be null");
    if (scenes_.empty()) return;
    // Drops only the stack's reference; a running scene still has the one taken in setNextScene
    // and gets its exit calls at the next frame.
    scenes_.back()->release();
    scenes_.pop_back();
    if (scenes_.empty()) {
        end();
        return;
    }
    sendCleanupToScene_ = true;
    nextScene_ = scenes_.back();
}

void Director::popToRootScene() {
    // With a single scene there is nothing to remove; it is queued only if another scene is still
    // shown. An empty stack is left alone.
    if (scenes_.size() <= 1) {
        if (scenes_.size() == 1 && scenes_.back() != runningScene_) nextScene_ = scenes_.back();
        return;
    }
    // Scenes between the root and the top never ran since they were covered: no exit for them.
    while (scenes_.size() > 1) {
        scenes_.back()->release();
        scenes_.pop_back();
    }
    // With A, B, C on the stack and C running, B and C are released and A is queued; at the next
    // frame C gets its exit calls and its cleanup.
    sendCleanupToScene_ = true;
    nextScene_ = scenes_.back();
}

void Director::end() {
    purgeAtNextFrame_ = true;
}

void Director::setAnimationInterval(double interval) {
    animationInterval_ = interval;
}

void Director::startAnimation() {
    animating_ = true;
    // Restarting the measurement keeps the time spent stopped out of the frame rate.
    measureStart_ = secondsNow();
    framesSinceMeasure_ = 0;
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::pause() {
    paused_ = true;
}

void Director::resume() {
    paused_ = false;
}

void Director::mainLoop() {
    // Ending replaces the whole frame: no tick, no scene switch and no drawing happen in that
    // call.
    if (purgeAtNextFrame_) {
        purgeAtNextFrame_ = false;
        purge();
    } else if (animating_) {
        // The step is the configured interval, not the time that really passed: at 1/60 each tick
        // advances by about 0.0167 s even when frames come late.
        if (!paused_) scheduler_->update(static_cast<float>(animationInterval_));
        // Comes after the tick, so a scene change requested by an update or action is drawn in
        // this same frame.
        if (nextScene_) setNextScene();
        // Renderer hook: clear, viewport and design projection before the scene draws.
        if (glView_ && glView_->isOpenGLReady()) FrameRenderer::beginFrame(glView_);
        if (runningScene_) runningScene_->visit();
        FrameRenderer::endFrame();
        if (glView_) glView_->swapBuffers();
        ++totalFrames_;
        measureFrameRate();
    }
    // Runs on every path, also when stopped or ending, so autoreleased objects do not pile up.
    AutoreleasePool::current()->clear();
}

void Director::setNextScene() {
    Scene* next = nextScene_;
    // Cleared before any scene callback runs, so that a change requested from onExit or onEnter is
    // kept for the next frame.
    nextScene_ = nullptr;
    // A push undone by a pop within one frame ends here, without exit or enter calls.
    if (runningScene_ == next) return;
    // This is the running scene's own reference, taken before the leaving scene's callbacks can
    // alter the stack.
    next->retain();
    if (Scene* leaving = runningScene_) {
        runningScene_ = nullptr;
        leaving->onExitTransitionDidStart();
        leaving->onExit();
        if (sendCleanupToScene_) leaving->cleanup();
        leaving->release();
    }
    // Set before onEnter, so the entering scene already finds itself as the running one. During
    // the exit calls above getRunningScene() answers null.
    runningScene_ = next;
    runningScene_->onEnter();
    runningScene_->onEnterTransitionDidFinish();
}

void Director::purge() {
    if (Scene* leaving = runningScene_) {
        runningScene_ = nullptr;
        leaving->onExitTransitionDidStart();
        leaving->onExit();
        // Cleanup is unconditional here, whatever sendCleanupToScene_ says, as no scene comes back
        // after the end.
        leaving->cleanup();
        leaving->release();
    }
    // nextScene_ holds no reference of its own, so it must not outlast the stack's references
    // released below.
    nextScene_ = nullptr;
    // Top first: the bottom scene may hold the application's end-of-run work.
    while (!scenes_.empty()) {
        Scene* scene = scenes_.back();
        // Popped before the release, so code run by the scene's destruction does not find it on
        // the stack.
        scenes_.pop_back();
        scene->release();
    }
    stopAnimation();
    paused_ = false;
    ended_ = true;
    if (glView_) glView_->end();
}

void Director::measureFrameRate() {
    ++framesSinceMeasure_;
    double now = secondsNow();
    double passed = now - measureStart_;
    // Until half a second has passed the last rate stands. 30 frames in 0.5 s give 60; the limit
    // also keeps the divisor away from zero.
    if (passed < 0.5) return;
    frameRate_ = static_cast<float>(framesSinceMeasure_ / passed);
    framesSinceMeasure_ = 0;
    measureStart_ = now;
}

}  // namespace engine
