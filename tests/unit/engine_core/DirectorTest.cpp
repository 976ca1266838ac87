/*
 * Pins down the order in which the director works through a frame and what happens to scenes as
 * they enter, leave and die. Scenes and short-lived objects write their events into one global
 * journal, which many tests compare with an expected sequence. Calls that change the scene only
 * file a request that the next mainLoop() carries out, so a test runs a frame before it looks at
 * the result.
 */
#include <string>
#include <vector>

#include "EngineTest.h"
#include "engine/actions/MoveBy.h"
#include "engine/base/Assert.h"
#include "engine/nodes/Scene.h"
#include "engine/platform/GLView.h"

using namespace engine;

namespace {

// Global because destructors write to it too, and some of them run in TearDown or a pool drain,
// after the test body has returned.
std::vector<std::string> g_journal;

// A Ref that notes its death.
class Mortal : public Ref {
public:
    explicit Mortal(std::string n) : name(std::move(n)) {}
    ~Mortal() override { g_journal.push_back("free " + name); }
    std::string name;
};

// Enter, exit and cleanup are noted before the base class does its work, so the journal shows the
// order in which the director makes the calls.
class JournalScene : public Scene {
public:
    static JournalScene* create(const std::string& name) {
        auto* scene = new JournalScene();
        scene->name = name;
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~JournalScene() override { g_journal.push_back("destroy " + name); }
    void onEnter() override {
        g_journal.push_back("enter " + name);
        Scene::onEnter();
    }
    void onExit() override {
        g_journal.push_back("exit " + name);
        Scene::onExit();
    }
    void cleanup() override {
        g_journal.push_back("cleanup " + name);
        Scene::cleanup();
    }
    void update(float dt) override {
        // std::to_string prints six decimals, so a frame of 0.25 s reads "0.250000" in the
        // expected journals.
        g_journal.push_back("update " + name + " " + std::to_string(dt));
    }
    void draw() override {
        g_journal.push_back("draw " + name);
        // Made during drawing: it must live to the end of the frame, no longer.
        (new Mortal("made while drawing " + name))->autorelease();
    }
    std::string name;
};

class DirectorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Comes after the base SetUp, whose pool clear may still free objects that write to the
        // journal.
        g_journal.clear();
    }
};

using Journal = std::vector<std::string>;

TEST_F(DirectorTest, AFrameTicksThenSwitchesScenesThenDrawsThenDrains) {
    JournalScene* scene = JournalScene::create("a");
    // Updates are scheduled before the scene runs, yet the first frame shows none: the tick comes
    // before the switch that brings the scene in. From the second frame on, the update precedes
    // the drawing.
    scene->scheduleUpdate();
    director()->runWithScene(scene);
    EXPECT_EQ(director()->getRunningScene(), nullptr) << "the switch waits for the frame";
    director()->mainLoop();
    EXPECT_EQ(g_journal, (Journal{"enter a", "draw a", "free made while drawing a"}));
    g_journal.clear();
    director()->mainLoop();
    EXPECT_EQ(g_journal, (Journal{"update a 0.250000", "draw a", "free made while drawing a"}));
    EXPECT_EQ(director()->getRunningScene(), scene);
}

TEST_F(DirectorTest, PushPopAndReplaceKeepTheStackAndCleanUpWhatLeaves) {
    JournalScene* a = JournalScene::create("a");
    director()->runWithScene(a);
    director()->mainLoop();
    // Moves 10 units a second, 2.5 a frame. The frame that carries out the push still ticks first,
    // so x gets to 2.5 before the scene is covered.
    a->runAction(MoveBy::create(10, Point(100, 0)));

    director()->pushScene(JournalScene::create("b"));
    director()->mainLoop();
    EXPECT_EQ(director()->getScenes().size(), 2u);
    EXPECT_EQ(a->numberOfRunningActions(), 1u) << "a pushed-over scene keeps its actions";

    director()->popScene();
    director()->mainLoop();
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_FLOAT_EQ(a->getPositionX(), 2.5f) << "paused while covered, resumed on return";

    director()->replaceScene(JournalScene::create("c"));
    director()->mainLoop();
    EXPECT_EQ(director()->getScenes().size(), 1u);
    // A scene that is pushed over only exits, while one that is popped or replaced exits, is
    // cleaned up and is destroyed before the next scene enters. That is why "cleanup a" appears
    // only after the replacement, and "enter a" appears twice.
    EXPECT_EQ(g_journal,
              (Journal{"enter a", "draw a", "free made while drawing a", "exit a", "enter b",
                       "draw b", "free made while drawing b", "exit b", "cleanup b", "destroy b",
                       "enter a", "draw a", "free made while drawing a", "exit a", "cleanup a",
                       "destroy a", "enter c", "draw c", "free made while drawing c"}));
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirector) {
    director()->runWithScene(JournalScene::create("only"));
    director()->mainLoop();
    director()->popScene();
    director()->mainLoop();
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_TRUE(director()->getScenes().empty());
    EXPECT_FALSE(director()->isAnimating());
}

TEST_F(DirectorTest, EndReleasesTheStackTopFirstIncludingAScenePushedBelow) {
    // The bottom scene is pushed first and never runs; it must still go at the end.
    director()->pushScene(JournalScene::create("bottom"));
    // Accepted although the stack is not empty, because no scene is running yet; this one lands on
    // top of the waiting scene. The bottom scene never entered, so the journal has neither an exit
    // nor a cleanup for it.
    director()->runWithScene(JournalScene::create("top"));
    director()->mainLoop();
    g_journal.clear();
    director()->end();
    director()->mainLoop();
    EXPECT_EQ(g_journal, (Journal{"exit top", "cleanup top", "destroy top", "destroy bottom"}));
}

TEST_F(DirectorTest, RunWithSceneWhileAnotherRunsIsReportedAndIgnored) {
    std::vector<std::string> asserts;
    setAssertHandler([&](const char* message) {
        asserts.push_back(message);
        return true;
    });
    director()->runWithScene(Scene::create());
    director()->mainLoop();
    director()->runWithScene(Scene::create());
    // The handler refers to the local vector, so it must be removed before the test returns. The
    // first runWithScene reports nothing, which leaves one message.
    setAssertHandler(nullptr);
    EXPECT_EQ(asserts.size(), 1u);
}

TEST_F(DirectorTest, PauseStopsTheClockButNotTheDrawing) {
    JournalScene* scene = JournalScene::create("s");
    director()->runWithScene(scene);
    director()->mainLoop();
    scene->runAction(MoveBy::create(1, Point(100, 0)));
    director()->pause();
    EXPECT_TRUE(director()->isPaused());
    g_journal.clear();
    director()->mainLoop();
    EXPECT_FLOAT_EQ(scene->getPositionX(), 0);
    EXPECT_EQ(g_journal.front(), "draw s");
    // The paused frame is not made up for: the next one adds only its own 0.25 s, a quarter of
    // 100.
    director()->resume();
    director()->mainLoop();
    EXPECT_FLOAT_EQ(scene->getPositionX(), 25);
}

TEST_F(DirectorTest, StoppedAnimationOnlyDrainsThePool) {
    JournalScene* scene = JournalScene::create("s");
    director()->runWithScene(scene);
    director()->mainLoop();
    director()->stopAnimation();
    g_journal.clear();
    (new Mortal("loose"))->autorelease();
    // A stopped director must not count the frame either, although mainLoop() is still called and
    // drains the pool.
    unsigned int before = director()->getTotalFrames();
    director()->mainLoop();
    EXPECT_EQ(g_journal, (Journal{"free loose"}));
    EXPECT_EQ(director()->getTotalFrames(), before);
    director()->startAnimation();
    director()->mainLoop();
    EXPECT_EQ(director()->getTotalFrames(), before + 1);
}

TEST_F(DirectorTest, TheAnimationIntervalIsTheFrameTime) {
    director()->setAnimationInterval(1.0 / 8);
    JournalScene* scene = JournalScene::create("s");
    director()->runWithScene(scene);
    director()->mainLoop();
    scene->runAction(MoveBy::create(1, Point(80, 0)));
    // Three frames of 1/8 s are 0.375 s, and 0.375 * 80 gives 30.
    for (int i = 0; i < 3; ++i) director()->mainLoop();
    EXPECT_FLOAT_EQ(scene->getPositionX(), 30);
}

TEST_F(DirectorTest, SizesComeFromTheViewAndAreZeroWithoutOne) {
    EXPECT_EQ(director()->getWinSize(), Size());
    GLView* view = GLView::create();
    view->setFrameSize(1280, 720);
    // The height fixes the scale at 720 / 960 = 0.75, so the width becomes 1280 / 0.75 = 1706.67,
    // kept as a whole 1707. The size in pixels stays that of the frame.
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_HEIGHT);
    director()->setOpenGLView(view);
    EXPECT_EQ(director()->getOpenGLView(), view);
    EXPECT_EQ(director()->getWinSize(), Size(1707, 960));
    EXPECT_EQ(director()->getVisibleSize(), Size(1707, 960));
    EXPECT_EQ(director()->getWinSizeInPixels(), Size(1280, 720));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(1707, 960));
}

}  // namespace
