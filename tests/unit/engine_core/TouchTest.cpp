/*
 * Drives touch dispatch with made-up touches and checks who hears of them, in which order and in
 * which coordinates. Recorders on a dispatcher of the test's own cover priorities, claims and
 * changes during a dispatch, while layers in a running scene go through the director's dispatcher.
 * Both kinds of receiver append lines to one global journal, which is emptied before each test.
 * Comparing the whole journal also proves that no other call was made.
 */
#include <string>
#include <vector>

#include "EngineTest.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDelegate.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Layer.h"
#include "engine/platform/GLView.h"

using namespace engine;

namespace {

std::vector<std::string> g_journal;

// A handler that journals every call; claims touches whose id is in `claims`.
class Recorder : public TouchDelegate {
public:
    Recorder(std::string n, std::vector<int> c = {}) : name(std::move(n)), claims(std::move(c)) {}
    bool ccTouchBegan(Touch* touch, Event*) override {
        // Noted before the hook runs, so this line precedes whatever the hook sets off.
        note("began", touch);
        if (onBegan) onBegan();
        for (int id : claims) {
            if (id == touch->getId()) return true;
        }
        return false;
    }
    void ccTouchMoved(Touch* touch, Event*) override { note("moved", touch); }
    void ccTouchEnded(Touch* touch, Event*) override { note("ended", touch); }
    void ccTouchCancelled(Touch* touch, Event*) override { note("cancelled", touch); }
    void ccTouchesBegan(const std::vector<Touch*>& t, Event*) override { noteAll("began", t); }
    void ccTouchesMoved(const std::vector<Touch*>& t, Event*) override { noteAll("moved", t); }
    void ccTouchesEnded(const std::vector<Touch*>& t, Event*) override { noteAll("ended", t); }
    void ccTouchesCancelled(const std::vector<Touch*>& t, Event*) override {
        noteAll("cancelled", t);
    }

    void note(const char* what, Touch* touch) {
        g_journal.push_back(name + " " + what + " " + std::to_string(touch->getId()));
    }
    // Writes one line for the whole batch, such as "all began 1 3", so a batch can be told from
    // single calls.
    void noteAll(const char* what, const std::vector<Touch*>& touches) {
        std::string line = name + " " + what;
        for (Touch* touch : touches) line += " " + std::to_string(touch->getId());
        g_journal.push_back(line);
    }

    std::string name;
    std::vector<int> claims;
    // Runs inside ccTouchBegan, which lets a test change the handler lists in the middle of a
    // dispatch.
    std::function<void()> onBegan;
};

class TouchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_journal.clear();
        // Separate from the director's dispatcher, so only handlers added by the test hear what
        // send() delivers. The reference from `new` is given back in TearDown.
        dispatcher = new TouchDispatcher();
    }
    void TearDown() override {
        dispatcher->release();
        EngineTest::TearDown();
    }
    // Takes the phase as a member pointer, so begin, move, end and cancel share one helper. All
    // touches lie at the same place, because these tests tell them apart by id.
    void send(void (TouchDispatcher::*phase)(int, const int[], const float[], const float[]),
              std::vector<int> ids) {
        std::vector<float> xs(ids.size(), 10), ys(ids.size(), 20);
        (dispatcher->*phase)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    TouchDispatcher* dispatcher = nullptr;
};

using Journal = std::vector<std::string>;

TEST_F(TouchTest, TargetedHandlersComeFirstByPriorityThenStandardOnesGetWhatIsLeft) {
    Recorder low("low", {1}), high("high", {2}), late("late", {}), all("all"), allFirst("allFirst");
    dispatcher->addStandardDelegate(&all, 5);
    dispatcher->addTargetedDelegate(&low, 10, true);
    dispatcher->addTargetedDelegate(&high, -10, true);
    dispatcher->addTargetedDelegate(&late, 10, false);
    dispatcher->addStandardDelegate(&allFirst, -5);
    // Each handler is offered all remaining touches before the next handler has its turn. "high"
    // takes 2 and "low" takes 1, so "late", added after "low" with equal priority, sees just 3.
    // The standard handlers come last, even the one at -5, which is a lower number than the 10 of
    // "low".
    send(&TouchDispatcher::handleTouchesBegin, {1, 2, 3});
    EXPECT_EQ(g_journal,
              (Journal{"high began 1", "high began 2", "high began 3", "low began 1", "low began 3",
                       "late began 3", "allFirst began 3", "all began 3"}));
}

TEST_F(TouchTest, OnlyTheClaimingHandlerGetsTheRestOfATouch) {
    Recorder claimer("claimer", {1}), passer("passer", {}), keeper("keeper", {1}), all("all");
    dispatcher->addTargetedDelegate(&claimer, 0, false);
    // Swallowing has an effect only together with a claim: this handler refuses the touch, so it
    // still reaches "keeper".
    dispatcher->addTargetedDelegate(&passer, 1, true);
    dispatcher->addTargetedDelegate(&keeper, 2, true);
    dispatcher->addStandardDelegate(&all, 0);
    send(&TouchDispatcher::handleTouchesBegin, {1});
    // Drops the lines of the begin phase, in which "passer" was asked too. What remains shows that
    // it hears nothing further, and that "all" gets nothing since "keeper" swallowed the touch.
    g_journal.clear();
    send(&TouchDispatcher::handleTouchesMove, {1});
    send(&TouchDispatcher::handleTouchesEnd, {1});
    send(&TouchDispatcher::handleTouchesMove, {1});  // over: no longer known
    EXPECT_EQ(g_journal,
              (Journal{"claimer moved 1", "keeper moved 1", "claimer ended 1", "keeper ended 1"}));
}

TEST_F(TouchTest, CancelEndsAClaimLikeEnd) {
    Recorder claimer("claimer", {4});
    dispatcher->addTargetedDelegate(&claimer, 0, true);
    send(&TouchDispatcher::handleTouchesBegin, {4});
    send(&TouchDispatcher::handleTouchesCancel, {4});
    // The same id can begin again after the cancel, as a new touch.
    send(&TouchDispatcher::handleTouchesBegin, {4});
    EXPECT_EQ(g_journal, (Journal{"claimer began 4", "claimer cancelled 4", "claimer began 4"}));
}

TEST_F(TouchTest, HandlersRemovedDuringADispatchAreNotCalledAndAddedOnesWait) {
    Recorder first("first"), second("second"), newcomer("newcomer");
    // The hook runs for both touches, so the second time it removes a handler that is already gone
    // and adds one that is already there. Neither repeat changes the journal.
    first.onBegan = [&] {
        dispatcher->removeDelegate(&second);
        dispatcher->addTargetedDelegate(&newcomer, -100, false);
    };
    dispatcher->addTargetedDelegate(&first, 0, false);
    dispatcher->addTargetedDelegate(&second, 1, false);
    // "second" was due after "first" in this dispatch but is skipped. "newcomer" is ahead of both
    // by priority, yet gets its first call with touch 2.
    send(&TouchDispatcher::handleTouchesBegin, {1});
    send(&TouchDispatcher::handleTouchesBegin, {2});
    EXPECT_EQ(g_journal, (Journal{"first began 1", "newcomer began 2", "first began 2"}));
    EXPECT_FALSE(dispatcher->hasDelegate(&second));
}

TEST_F(TouchTest, APriorityChangeReordersTheHandlers) {
    Recorder a("a"), b("b");
    dispatcher->addTargetedDelegate(&a, 0, false);
    dispatcher->addTargetedDelegate(&b, 1, false);
    // Moves b from behind a, 1 against 0, to in front of it, -1 against 0.
    dispatcher->setPriority(-1, &b);
    send(&TouchDispatcher::handleTouchesBegin, {1});
    EXPECT_EQ(g_journal, (Journal{"b began 1", "a began 1"}));
}

TEST_F(TouchTest, NothingIsDeliveredWhileDispatchIsOff) {
    Recorder a("a");
    dispatcher->addStandardDelegate(&a, 0);
    dispatcher->setDispatchEvents(false);
    send(&TouchDispatcher::handleTouchesBegin, {1});
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(TouchTest, ATouchKeepsItsStartAndPreviousLocationsInDesignPoints) {
    GLView* view = GLView::create();
    view->setFrameSize(720, 1280);
    // The smaller ratio wins: 720 / 640 = 1.125 against 1280 / 960 = 1.33. The picture is then
    // 1080 high, which leaves a bar of 100 above and below.
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    director()->setOpenGLView(view);
    Touch* touch = Touch::create();
    // The first call fixes the start, and each later one moves the current location to the
    // previous one. For the second call x is 360 / 1.125 = 320 and y is 960 - (640 - 100) / 1.125
    // = 480.
    touch->setTouchInfo(3, 0, 100);
    touch->setTouchInfo(3, 360, 640);
    touch->setTouchInfo(3, 720, 1180);
    EXPECT_EQ(touch->getId(), 3);
    EXPECT_EQ(touch->getStartLocation(), Point(0, 960));
    EXPECT_EQ(touch->getPreviousLocation(), Point(320, 480));
    EXPECT_EQ(touch->getLocation(), Point(640, 0));
    EXPECT_EQ(touch->getDelta(), Point(320, -480));
    // The location in the view stays in frame units, neither scaled nor flipped.
    EXPECT_EQ(touch->getLocationInView(), Point(720, 1180));
}

// A layer that notes what it receives.
class RecordingLayer : public Layer {
public:
    // The layer belongs to the autorelease pool on return, so it lasts only if a parent or the
    // caller retains it.
    static RecordingLayer* create(const std::string& name) {
        auto* layer = new RecordingLayer();
        layer->name = name;
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(Touch* touch, Event*) override {
        Point p = touch->getLocation();
        g_journal.push_back(name + " one " + std::to_string(int(p.x)) + "," +
                            std::to_string(int(p.y)));
        // Claims every touch, so nothing is left for other layers when this one swallows.
        return true;
    }
    void ccTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        g_journal.push_back(name + " all " + std::to_string(touches.size()));
    }
    std::string name;
};

TEST_F(TouchTest, LayersTakeTouchesWhileRunningInTheirModeAndPriority) {
    GLView* view = GLView::create();
    view->setFrameSize(640, 960);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    director()->setOpenGLView(view);
    Scene* scene = startScene();
    RecordingLayer* all = RecordingLayer::create("all");
    RecordingLayer* one = RecordingLayer::create("one");
    // Enabling touches outside a running scene just records the wish: the first begin below
    // reaches neither layer.
    all->setTouchEnabled(true);
    one->setTouchEnabled(true);
    one->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    TouchDispatcher* platform = director()->getTouchDispatcher();
    int ids[] = {1, 2};
    float xs[] = {10, 20}, ys[] = {950, 900};
    platform->handleTouchesBegin(2, ids, xs, ys);
    EXPECT_TRUE(g_journal.empty()) << "not in the running scene yet";

    scene->addChild(all);
    scene->addChild(one);
    int next[] = {3};
    // Reuses the first coordinates, (10, 950), which become (10, 10) in design points.
    platform->handleTouchesBegin(1, next, xs, ys);
    EXPECT_EQ(g_journal, (Journal{"one one 10,10"})) << "one by one swallows what it claims";

    g_journal.clear();
    // Takes effect at once in a running layer, so both new touches reach "all" as one batch.
    one->setTouchEnabled(false);
    int more[] = {4, 5};
    platform->handleTouchesBegin(2, more, xs, ys);
    EXPECT_EQ(g_journal, (Journal{"all all 2"}));

    g_journal.clear();
    // Leaving the scene ends delivery although touch is still enabled on the layer.
    scene->removeChild(all);
    int last[] = {6};
    platform->handleTouchesBegin(1, last, xs, ys);
    EXPECT_TRUE(g_journal.empty());
    // None of the six touches has ended so far. Ending them here leaves none open in the
    // director's dispatcher.
    int everyId[] = {1, 2, 3, 4, 5, 6};
    float zeros[6] = {};
    platform->handleTouchesEnd(6, everyId, zeros, zeros);
}

}  // namespace
