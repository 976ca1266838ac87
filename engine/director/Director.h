// The one director: owns the GL view, the scene stack, the scheduler, the
// action manager and the touch dispatcher, and runs the frame. Nodes and touches
// sit below it and reach it as their NodeHost and location converter, which it
// registers wherever it is linked. Main thread only.
//
// Scene changes (run, push, replace, pop) take effect at the next frame, after
// the scheduler tick and before drawing; until then getRunningScene() answers the
// scene shown so far. end() takes effect at the next frame too.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/nodes/NodeHost.h"

namespace engine {

class ActionManager;
class GLView;
class Node;
class Scene;
class Scheduler;
class TouchDispatcher;

class Director : public Ref, public NodeHost {
public:
    // Made on first use; lives until the process ends.
    static Director* getInstance();

    Scheduler* getScheduler() const override { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    ActionRunner* getActionRunner() const override;
    TouchDispatcher* getTouchDispatcher() const override { return touchDispatcher_; }

    // Retained. Null until the host sets one; without a view nothing is drawn.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return glView_; }
    // The design size, or the zero size without a view.
    Size getWinSize() const override;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    // Texture pixels per point of the display; 1 unless the host sets it.
    void setContentScaleFactor(float scale) { contentScaleFactor_ = scale; }
    float getContentScaleFactor() const { return contentScaleFactor_; }
    Point getVisibleOrigin() const;
    // Screen pixels (origin top left) to design points (origin bottom left); the
    // point unchanged without a view.
    Point convertToGL(const Point& screenPoint) const;
    Point convertToUI(const Point& glPoint) const;

    // The first scene; requires that no scene is running.
    void runWithScene(Scene* scene);
    // The running scene stays on the stack below the new one, without cleanup.
    void pushScene(Scene* scene);
    // The running scene leaves the stack and is cleaned up.
    void replaceScene(Scene* scene);
    // The top scene leaves; popping the last one ends the director.
    void popScene();
    void popToRootScene();
    // Ends the director at the next frame: the scenes leave and are released.
    void end();
    Scene* getRunningScene() const { return runningScene_; }
    // Scenes on the stack, bottom first.
    const std::vector<Scene*>& getScenes() const { return scenes_; }
    bool isSendCleanupToScene() const { return sendCleanupToScene_; }

    // Seconds per frame; the scheduler's dt each frame.
    void setAnimationInterval(double interval);
    double getAnimationInterval() const { return animationInterval_; }
    // While stopped, mainLoop() only drains the autorelease pool.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    // While paused the scheduler does not tick (no actions, timers or updates);
    // the scene is still drawn.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void setDisplayStats(bool display) { displayStats_ = display; }
    bool isDisplayStats() const { return displayStats_; }
    // Frames run since start; frames per second measured over the last half second.
    unsigned int getTotalFrames() const { return totalFrames_; }
    float getFrameRate() const { return frameRate_; }
    // True once end() has taken effect; the host stops calling mainLoop().
    bool isEnded() const { return ended_; }

    // One frame: scheduler tick, scene switch, visit of the running scene, buffer
    // swap, drain of the main thread's autorelease pool.
    void mainLoop();

private:
    Director();
    ~Director() override;
    void setNextScene();
    void purge();
    void measureFrameRate();

    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    TouchDispatcher* touchDispatcher_ = nullptr;
    GLView* glView_ = nullptr;

    std::vector<Scene*> scenes_;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    bool sendCleanupToScene_ = false;
    bool purgeAtNextFrame_ = false;
    bool ended_ = false;

    float contentScaleFactor_ = 1.0f;
    double animationInterval_ = 1.0 / 60;
    bool animating_ = false;
    bool paused_ = false;
    bool displayStats_ = false;
    unsigned int totalFrames_ = 0;
    unsigned int framesSinceMeasure_ = 0;
    double measureStart_ = 0;
    float frameRate_ = 0;
};

}  // namespace engine
