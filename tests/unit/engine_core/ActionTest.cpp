/*
 * Checks how actions change a node over time when the director's main loop steps them in frames of
 * 0.25 s. A table of timed actions shares one parameterized test that samples a property after
 * every frame, and the other tests cover sequences, repeats, callbacks, reversal, tags and
 * lifetimes. All use a fixture that puts a coloured node into an already running scene. Most start
 * an action, run frames and read the node; one drives a sequence by hand through update().
 */
#include <functional>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/Hide.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Place.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/RotateTo.h"
#include "engine/actions/ScaleBy.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Show.h"
#include "engine/actions/Spawn.h"
#include "engine/actions/TintBy.h"
#include "engine/actions/TintTo.h"
#include "engine/nodes/NodeRGBA.h"

using namespace engine;

namespace {

class ActionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = startScene();
        node = NodeRGBA::create();
        scene->addChild(node);
    }

    // Neither pointer holds a reference: they are good only while the director keeps the scene and
    // the scene keeps the node, so a test that removes the node must not read it afterwards.
    Scene* scene = nullptr;
    NodeRGBA* node = nullptr;
};

// Each case starts one action of 1 s on a fresh node with colour, then reads one
// property after each of four frames of 0.25 s.
struct IntervalCase {
    // Used in failure messages and, with characters other than letters and digits turned into
    // underscores, as the test name, so it must stay unique after that change.
    const char* name;
    std::function<void(NodeRGBA*)> prepare;
    // Builds the action inside the test, because gtest evaluates the table before SetUp has made a
    // node or counted live objects.
    std::function<FiniteTimeAction*()> make;
    std::function<float(NodeRGBA*)> probe;
    std::vector<float> expected;
};

class IntervalActionTest : public ActionTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalActionTest, ProgressesWithTheFrames) {
    const IntervalCase& c = GetParam();
    if (c.prepare) c.prepare(node);
    node->runAction(c.make());
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        frames(1);
        seen.push_back(c.probe(node));
    }
    // Stops here when a row has the wrong number of values, since the loop below indexes expected
    // by the size of seen.
    ASSERT_EQ(seen.size(), c.expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i], c.expected[i], 1e-4) << c.name << " after frame " << i + 1;
    }
    // Four frames are exactly 1 s, so the action has to leave the node in the very frame that
    // completes it.
    EXPECT_EQ(node->numberOfRunningActions(), 0u) << c.name << " should be done";
}

float x(NodeRGBA* n) {
    return n->getPositionX();
}
float y(NodeRGBA* n) {
    return n->getPositionY();
}
float scaleX(NodeRGBA* n) {
    return n->getScaleX();
}
float scaleY(NodeRGBA* n) {
    return n->getScaleY();
}
float rotation(NodeRGBA* n) {
    return n->getRotation();
}
float opacity(NodeRGBA* n) {
    return n->getOpacity();
}
float red(NodeRGBA* n) {
    return n->getColor().r;
}
float green(NodeRGBA* n) {
    return n->getColor().g;
}

// The values are equal steps from start to end. ScaleBy multiplies, so scale 2 by 3 ends at 6 and
// gains 1 a frame. RotateTo gets from 350 to 10 by adding 20 degrees and leaves the angle at 370,
// unwrapped. FadeOut passes 191.25, 127.5 and 63.75, which are cut, not rounded. TintBy would
// reach 300 in the second frame and is held at 255.
INSTANTIATE_TEST_SUITE_P(
    Actions, IntervalActionTest,
    ::testing::Values(
        IntervalCase{"MoveTo",
                     [](NodeRGBA* n) { n->setPosition(20, 0); },
                     [] { return MoveTo::create(1, Point(100, 40)); },
                     x,
                     {40, 60, 80, 100}},
        IntervalCase{"MoveTo y",
                     nullptr,
                     [] { return MoveTo::create(1, Point(100, 40)); },
                     y,
                     {10, 20, 30, 40}},
        IntervalCase{"MoveBy",
                     [](NodeRGBA* n) { n->setPosition(10, 10); },
                     [] { return MoveBy::create(1, Point(-40, 0)); },
                     x,
                     {0, -10, -20, -30}},
        IntervalCase{"ScaleTo",
                     nullptr,
                     [] { return ScaleTo::create(1, 3, 0); },
                     scaleX,
                     {1.5f, 2, 2.5f, 3}},
        IntervalCase{"ScaleBy",
                     [](NodeRGBA* n) { n->setScale(2); },
                     [] { return ScaleBy::create(1, 1, 3); },
                     scaleY,
                     {3, 4, 5, 6}},
        IntervalCase{"RotateTo takes the short way",
                     [](NodeRGBA* n) { n->setRotation(350); },
                     [] { return RotateTo::create(1, 10); },
                     rotation,
                     {355, 360, 365, 370}},
        IntervalCase{"RotateBy",
                     nullptr,
                     [] { return RotateBy::create(1, -100); },
                     rotation,
                     {-25, -50, -75, -100}},
        IntervalCase{"FadeTo",
                     [](NodeRGBA* n) { n->setOpacity(200); },
                     [] { return FadeTo::create(1, 0); },
                     opacity,
                     {150, 100, 50, 0}},
        IntervalCase{
            "FadeOut", nullptr, [] { return FadeOut::create(1); }, opacity, {191, 127, 63, 0}},
        IntervalCase{"FadeIn from its current opacity",
                     [](NodeRGBA* n) { n->setOpacity(55); },
                     [] { return FadeIn::create(1); },
                     opacity,
                     {105, 155, 205, 255}},
        IntervalCase{"TintTo",
                     nullptr,
                     [] { return TintTo::create(1, 55, 0, 0); },
                     red,
                     {205, 155, 105, 55}},
        IntervalCase{"TintBy clamps at 255",
                     [](NodeRGBA* n) { n->setColor(Color3B(0, 200, 0)); },
                     [] { return TintBy::create(1, 0, 200, 0); },
                     green,
                     {250, 255, 255, 255}},
        IntervalCase{"Sequence of two moves",
                     nullptr,
                     [] {
                         // The probe packs both axes into x * 100 + y: 500 and 1000 are x at 5 and
                         // 10 with y still 0, then 1005 and 1010 show y moving alone after the
                         // first move.
                         return Sequence::createWithTwoActions(MoveBy::create(0.5f, Point(10, 0)),
                                                               MoveBy::create(0.5f, Point(0, 10)));
                     },
                     [](NodeRGBA* n) { return n->getPositionX() * 100 + n->getPositionY(); },
                     {500, 1000, 1005, 1010}},
        IntervalCase{"Spawn of a short move and a long one",
                     nullptr,
                     [] {
                         // Both moves run from the first frame, where 501 is x 5 and y 1. The
                         // short one ends at 1002; x then stays at 10 while y goes on to 4.
                         return Spawn::createWithTwoActions(MoveBy::create(0.5f, Point(10, 0)),
                                                            MoveBy::create(1, Point(0, 4)));
                     },
                     [](NodeRGBA* n) { return n->getPositionX() * 100 + n->getPositionY(); },
                     {501, 1002, 1003, 1004}},
        IntervalCase{"Repeat of a move",
                     nullptr,
                     [] { return Repeat::create(MoveBy::create(0.5f, Point(8, 0)), 2); },
                     x,
                     {4, 8, 12, 16}}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            // gtest allows only letters, digits and underscores here, so "MoveTo y" becomes
            // MoveTo_y. Without the cast, isalnum would be undefined for negative char values.
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// The parts last 1 s and 3 s, so the first covers progress 0 to 0.25. At 0.125 it is half done,
// giving x 50. At 0.5 the second is at (0.5 - 0.25) / 0.75, a third, giving y 100. That jump skips
// the boundary, so the sequence must still bring the first part to its end at x 100.
TEST_F(ActionTest, SequenceUpdateMapsOverallProgressOntoEachPart) {
    Sequence* sequence = Sequence::createWithTwoActions(MoveBy::create(1, Point(100, 0)),
                                                        MoveBy::create(3, Point(0, 300)));
    sequence->startWithTarget(node);
    sequence->update(0.125f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    sequence->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node->getPositionY(), 100);
    sequence->update(1);
    EXPECT_FLOAT_EQ(node->getPositionY(), 300);
    sequence->stop();
}

TEST_F(ActionTest, DelayThenCallRunsTheCallInTheFrameTheDelayEnds) {
    std::vector<int> calledAt;
    int frame = 0;
    node->runAction(Sequence::createWithTwoActions(
        DelayTime::create(0.5f), CallFunc::create([&] { calledAt.push_back(frame); })));
    for (frame = 1; frame <= 4; ++frame) frames(1);
    EXPECT_EQ(calledAt, (std::vector<int>{2}));
}

// The steps take 0.1 s in total and fit into one frame. The call must see x at 1, with the first
// move complete and the second not yet adding its 2.
TEST_F(ActionTest, AFrameLongerThanSeveralStepsStillRunsEveryStepInOrder) {
    std::vector<std::string> journal;
    node->runAction(Sequence::create(std::vector<FiniteTimeAction*>{
        MoveBy::create(0.05f, Point(1, 0)), CallFunc::create([&] {
            journal.push_back("call at x=" + std::to_string(int(node->getPositionX())));
        }),
        MoveBy::create(0.05f, Point(2, 0)), Hide::create()}));
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"call at x=1"}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 3);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatRunsItsActionTheGivenNumberOfTimes) {
    struct Case {
        unsigned int times;
        float roundLength;
        std::vector<int> countAfterEachFrame;
    };
    // Rounds of 0.25 s finish one a frame; instant rounds all finish in the first frame.
    for (const Case& c :
         {Case{3, 0.25f, {1, 2, 3, 3}}, Case{4, 0.0f, {4, 4, 4, 4}}, Case{2, 0.5f, {0, 1, 1, 2}}}) {
        int count = 0;
        FiniteTimeAction* round = CallFunc::create([&] { ++count; });
        if (c.roundLength > 0) {
            round = Sequence::createWithTwoActions(DelayTime::create(c.roundLength), round);
        }
        node->runAction(Repeat::create(round, c.times));
        std::vector<int> counts;
        for (int i = 0; i < 4; ++i) {
            frames(1);
            counts.push_back(count);
        }
        EXPECT_EQ(counts, c.countAfterEachFrame) << c.times << " rounds of " << c.roundLength;
        // The cases share one node, and each callback refers to the count of its own loop pass, so
        // no action may outlive its case.
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

// Five frames are 1.25 s, two and a half rounds of 90 degrees, hence 225. Losing a frame at a
// restart would leave the angle short of that.
TEST_F(ActionTest, RepeatForeverCarriesLeftOverTimeIntoTheNextRound) {
    node->runAction(RepeatForever::create(RotateBy::create(0.5f, 90)));
    frames(5);
    EXPECT_FLOAT_EQ(node->getRotation(), 225);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallFuncNPassesTheNodeAndCopiesShareTheFunction) {
    std::vector<Node*> seen;
    CallFuncN* call = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(call);
    other->runAction(call->copy());
    frames(1);
    EXPECT_EQ(seen, (std::vector<Node*>{node, other}));
}

TEST_F(ActionTest, ReverseUndoesAndSequencesReverseInReverseOrder) {
    node->setPosition(5, 5);
    FiniteTimeAction* there = Sequence::createWithTwoActions(MoveBy::create(0.25f, Point(10, 0)),
                                                             MoveBy::create(0.25f, Point(0, 20)));
    // The reverse is taken before anything has run, from the offsets alone: the way back is (0,
    // -20), then (-10, 0).
    node->runAction(Sequence::createWithTwoActions(there, there->reverse()));
    frames(2);
    EXPECT_EQ(node->getPosition(), Point(15, 25));
    frames(2);
    EXPECT_EQ(node->getPosition(), Point(5, 5));
    // A MoveTo has no offset to undo and so no reverse, and one such part leaves a whole sequence
    // without one. Callers must expect nullptr.
    EXPECT_EQ(MoveTo::create(1, Point())->reverse(), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(MoveTo::create(1, Point()), Show::create())->reverse(),
              nullptr);
}

TEST_F(ActionTest, MovesFromOtherSourcesAddToAMoveBy) {
    node->runAction(MoveBy::create(1, Point(100, 0)));
    frames(1);
    // The action has to add its steps to the current position. If it wrote start plus progress,
    // this jump would be lost and x would end at 100.
    node->setPositionX(node->getPositionX() + 1000);
    frames(3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 1100);
}

// The node's actions are cleared while they are being stepped; the second call, due in the same
// frame, must not run any more.
TEST_F(ActionTest, AnActionMayStopEveryActionOfItsNodeWhileRunning) {
    int later = 0;
    node->runAction(CallFunc::create([&] { node->stopAllActions(); }));
    node->runAction(CallFunc::create([&] { ++later; }));
    frames(2);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// Covers a new action on the node being stepped and one on a node that had none. Neither gets a
// share of the frame it was started in; the next frame gives each a quarter of its 100.
TEST_F(ActionTest, ActionsStartedDuringAFrameStepFromTheNextFrame) {
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(CallFunc::create([&] {
        other->runAction(MoveBy::create(1, Point(100, 0)));
        node->runAction(MoveBy::create(1, Point(0, 100)));
    }));
    frames(1);
    EXPECT_EQ(other->getPosition(), Point(0, 0));
    EXPECT_EQ(node->getPosition(), Point(0, 0));
    frames(1);
    EXPECT_EQ(other->getPosition(), Point(25, 0));
    EXPECT_EQ(node->getPosition(), Point(0, 25));
}

TEST_F(ActionTest, RemoveSelfTakesTheNodeOutOfItsParent) {
    node->runAction(
        Sequence::createWithTwoActions(Place::create(Point(7, 7)), RemoveSelf::create()));
    frames(1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionTest, ActionsOfANodeOutsideTheRunningSceneWaitUntilItEnters) {
    Node* outside = Node::create();
    // The node has no parent, so it is the action manager's hold on its target that carries it
    // through the pool drains of the next frames.
    outside->runAction(MoveBy::create(1, Point(100, 0)));
    frames(2);
    EXPECT_FLOAT_EQ(outside->getPositionX(), 0);
    scene->addChild(outside);
    frames(1);
    EXPECT_FLOAT_EQ(outside->getPositionX(), 25);
    outside->removeFromParentAndCleanup(false);
    frames(1);
    EXPECT_FLOAT_EQ(outside->getPositionX(), 25);
    // Makes the manager drop the paused action and its hold on the node, which has no parent left
    // to own it.
    outside->stopAllActions();
}

TEST_F(ActionTest, ActionsAreFoundAndStoppedByTag) {
    Action* move = MoveBy::create(1, Point(100, 0));
    move->setTag(7);
    node->runAction(move);
    node->runAction(RotateBy::create(1, 90));
    EXPECT_EQ(node->getActionByTag(7), move);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    node->stopActionByTag(7);
    frames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    EXPECT_FLOAT_EQ(node->getRotation(), 22.5f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, ARunningTargetIsKeptAliveUntilItsActionsEnd) {
    Node* child = Node::create();
    scene->addChild(child);
    // Gets rid of the pool's references first, so that the count read below covers lasting holders
    // only.
    drain();
    child->runAction(MoveBy::create(0.5f, Point(1, 0)));
    // Keeps the node readable after its removal; the count of 2 is this reference plus the
    // manager's.
    child->retain();
    child->removeFromParentAndCleanup(false);
    unsigned int held = child->getReferenceCount();
    child->release();
    EXPECT_EQ(held, 2u) << "the action manager should hold the node";
    // Leaving the scene paused the move, and without this it would not finish and release the
    // node.
    child->resumeSchedulerAndActions();
    frames(2);
    // The node died with its last action; the leak check in TearDown proves it.
}

}  // namespace
