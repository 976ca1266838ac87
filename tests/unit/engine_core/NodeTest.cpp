/*
 * Checks the scene-graph node against exact, observable results: child and drawing order,
 * transforms, entering and leaving a scene, scheduling, actions, components, colour cascade and
 * lifetime. NamedNode appends each hook call to the shared g_journal, which the NodeTest fixture
 * empties before a test, so one comparison proves both which calls came and in what order. Tests
 * that need a running node call startScene(), add the node and advance with frames(n), where a
 * frame lasts a quarter of a second. Nodes come from create() without a reference for the caller,
 * so a test that detaches a node and runs further frames has to retain it first.
 */
#include <string>
#include <vector>

#include "EngineTest.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/MoveBy.h"
#include "engine/nodes/Component.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/NodeRGBA.h"

using namespace engine;

namespace {

// Kept outside the fixture so that nodes can write to it without knowing the test they run in.
std::vector<std::string> g_journal;

// A node that writes its name into the journal when it is drawn, enters or exits.
class NamedNode : public Node {
public:
    // The reference from new goes to the autorelease pool. What keeps the node alive after that is
    // its parent or an explicit retain().
    static NamedNode* create(const std::string& name) {
        auto* node = new NamedNode();
        node->name = name;
        node->init();
        node->autorelease();
        return node;
    }
    void draw() override {
        if (journalDraws) g_journal.push_back("draw " + name);
    }
    void onEnter() override {
        // Written before the base call, which passes the event on to the children, so a parent's
        // entry stands ahead of its child's. The exit and cleanup hooks keep the same order.
        g_journal.push_back("enter " + name);
        Node::onEnter();
    }
    void onExit() override {
        g_journal.push_back("exit " + name);
        Node::onExit();
    }
    void cleanup() override {
        g_journal.push_back("cleanup " + name);
        Node::cleanup();
    }
    void update(float dt) override {
        g_journal.push_back("update " + name);
        Node::update(dt);
    }
    std::string name;
    // Frames of a running scene also draw, so tests that count updates switch this off to keep
    // "draw" entries out of the exact comparison.
    bool journalDraws = true;
};

class NodeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The journal outlives a single test, so entries of an earlier one would break the first
        // comparison here.
        g_journal.clear();
    }
    // The cast is unchecked: every child of the given parent has to be a NamedNode, so don't use
    // this on trees with plain nodes.
    std::vector<std::string> names(Node* parent) {
        std::vector<std::string> out;
        for (Node* child : parent->getChildren())
            out.push_back(static_cast<NamedNode*>(child)->name);
        return out;
    }
};

using Names = std::vector<std::string>;

// Children are sorted as they arrive, with ties kept in arrival order: z -1 holds b and e, z 0
// holds a and c, and z 1 holds d.
TEST_F(NodeTest, ChildrenAreOrderedByZOrderThenArrival) {
    Node* parent = Node::create();
    parent->addChild(NamedNode::create("a"), 0);
    parent->addChild(NamedNode::create("b"), -1);
    parent->addChild(NamedNode::create("c"), 0);
    parent->addChild(NamedNode::create("d"), 1);
    parent->addChild(NamedNode::create("e"), -1);
    EXPECT_EQ(names(parent), (Names{"b", "e", "a", "c", "d"}));

    Node* a = parent->getChildren()[2];
    a->setZOrder(0);  // arrives again: now after c
    EXPECT_EQ(names(parent), (Names{"b", "e", "c", "a", "d"}));
    // Index 4 is d at this point. With z -5 it passes b and e, which stand at -1, and becomes the
    // first child.
    parent->reorderChild(parent->getChildren()[4], -5);
    EXPECT_EQ(names(parent), (Names{"d", "b", "e", "c", "a"}));
    EXPECT_EQ(parent->getChildren()[0]->getZOrder(), -5);
}

// By z alone "hidden" at -2 would be drawn first, but invisibility drops it together with its
// child. "back" at -1 comes before the root's own draw, while z 0 already counts as in front of
// the root.
TEST_F(NodeTest, VisitDrawsNegativeZBeforeTheParentAndSkipsHiddenSubtrees) {
    NamedNode* root = NamedNode::create("root");
    NamedNode* hidden = NamedNode::create("hidden");
    hidden->addChild(NamedNode::create("under hidden"));
    hidden->setVisible(false);
    root->addChild(NamedNode::create("front"), 1);
    root->addChild(NamedNode::create("back"), -1);
    root->addChild(hidden, -2);
    root->addChild(NamedNode::create("level"), 0);
    // The tree is visited directly and never enters a scene, so the journal holds draws and
    // nothing else.
    root->visit();
    EXPECT_EQ(g_journal, (Names{"draw back", "draw root", "draw level", "draw front"}));
}

TEST_F(NodeTest, TagsFindAndRemoveChildren) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    parent->addChild(Node::create(), 0, 3);
    parent->addChild(tagged, 0, 7);
    EXPECT_EQ(parent->getChildByTag(7), tagged);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    EXPECT_EQ(tagged->getParent(), parent);
    // The pool still holds the reference from create(), which is why tagged can be asked for its
    // parent after the removal.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(tagged->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

// The second addChild() changes neither parent: a node is not moved implicitly, it has to leave
// its old parent first.
TEST_F(NodeTest, AChildWithAParentIsRefused) {
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);
    second->addChild(child);
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(second->getChildrenCount(), 0u);
}

// The anchor is a fraction of the size, while local is a point in the node's own units measured
// from its corner. The name only appears in failure messages.
struct TransformCase {
    const char* name;
    Point position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Point local, expectedInParent;
};

// NodeTest already derives from the gtest base class, so only the parameter interface is mixed in.
// TestWithParam would bring in a second Test base.
class NodeTransformTest : public NodeTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(NodeTransformTest, MapsLocalPointsIntoTheParent) {
    const TransformCase& c = GetParam();
    Node* node = Node::create();
    node->setContentSize(c.size);
    node->setAnchorPoint(c.anchor);
    node->setPosition(c.position);
    node->setScaleX(c.scaleX);
    node->setScaleY(c.scaleY);
    node->setRotation(c.rotation);
    node->ignoreAnchorPointForPosition(c.ignoreAnchor);
    Point mapped = node->nodeToParentTransform().apply(c.local);
    // The tolerance absorbs float rounding, for instance from the sine and cosine of the rotated
    // cases.
    EXPECT_NEAR(mapped.x, c.expectedInParent.x, 1e-3) << c.name;
    EXPECT_NEAR(mapped.y, c.expectedInParent.y, 1e-3) << c.name;
    // Sending the mapped point back through the inverse must give the starting point, so each row
    // tests both directions. That needs non-zero scales, as a flattened node has no inverse.
    Point back = node->parentToNodeTransform().apply(mapped);
    EXPECT_NEAR(back.x, c.local.x, 1e-3) << c.name;
    EXPECT_NEAR(back.y, c.local.y, 1e-3) << c.name;
}

// Offsets are taken from the anchor, scaled or turned, then added to the position. In the scale
// case the anchor lies at (20, 10), so the corner (40, 20) is (20, 10) away, which scales by 2 and
// 3 to (40, 30) and lands on (140, 130). At 180 degrees the offset (10, 10) becomes (-10, -10), so
// (50, 50) gives (40, 40). With the anchor ignored the corner itself sits at (10, 10) instead of
// (-10, 0).
INSTANTIATE_TEST_SUITE_P(
    Transforms, NodeTransformTest,
    ::testing::Values(
        TransformCase{"translation", {10, 20}, {0, 0}, {0, 0}, 1, 1, 0, false, {1, 2}, {11, 22}},
        TransformCase{"anchor centre puts the middle at the position",
                      {100, 100},
                      {0.5f, 0.5f},
                      {40, 20},
                      1,
                      1,
                      0,
                      false,
                      {20, 10},
                      {100, 100}},
        TransformCase{"scale about the anchor",
                      {100, 100},
                      {0.5f, 0.5f},
                      {40, 20},
                      2,
                      3,
                      0,
                      false,
                      {40, 20},
                      {140, 130}},
        TransformCase{
            "rotation is clockwise", {0, 0}, {0, 0}, {0, 0}, 1, 1, 90, false, {1, 0}, {0, -1}},
        TransformCase{"rotation about the anchor",
                      {50, 50},
                      {0.5f, 0.5f},
                      {20, 20},
                      1,
                      1,
                      180,
                      false,
                      {20, 20},
                      {40, 40}},
        TransformCase{"ignored anchor places the corner",
                      {10, 10},
                      {0.5f, 0.5f},
                      {40, 20},
                      1,
                      1,
                      0,
                      true,
                      {0, 0},
                      {10, 10}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) {
        // The index is used because gtest allows only letters, digits and underscores in these
        // names, and the case names contain spaces.
        return "case" + std::to_string(info.index);
    });

// The origin of child is (10, 10) in parent, which doubles it and adds (100, 0) to give (120, 20),
// and root adds (5, 5) for (125, 25). One local unit therefore spans two world units, so (1, 1)
// lands on (127, 27).
TEST_F(NodeTest, WorldTransformsChainThroughTheParents) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    root->setPosition(5, 5);
    parent->setPosition(100, 0);
    parent->setScale(2);
    child->setPosition(10, 10);
    EXPECT_EQ(child->convertToWorldSpace(Point(0, 0)), Point(125, 25));
    EXPECT_EQ(child->convertToWorldSpace(Point(1, 1)), Point(127, 27));
    EXPECT_EQ(child->convertToNodeSpace(Point(127, 27)), Point(1, 1));
    child->setContentSize(Size(10, 10));
    child->setAnchorPoint(Point(0.5f, 0.5f));
    // The AR variant measures from the anchor point, here the middle (5, 5) of a 10 by 10 node, so
    // that point comes back as zero.
    EXPECT_EQ(child->convertToNodeSpaceAR(child->convertToWorldSpace(Point(5, 5))), Point(0, 0));
    // The box is in the parent's space: the position 10 less half the size gives 5, and the
    // parent's own scale of 2 does not enlarge it.
    EXPECT_EQ(child->boundingBox(), Rect(5, 5, 10, 10));
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtreeAndCleanupFollowsRemoval) {
    Scene* scene = startScene();
    NamedNode* parent = NamedNode::create("parent");
    // Neither node is running yet, so nothing is journalled until the parent joins the scene and
    // takes its child along.
    parent->addChild(NamedNode::create("child"));
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(parent->getChildren()[0]->isRunning());
    // Removal cleans up by default. The whole subtree exits before the first cleanup, so a cleanup
    // hook finds its node already stopped.
    parent->removeFromParent();
    EXPECT_EQ(g_journal, (Names{"enter parent", "enter child", "exit parent", "exit child",
                                "cleanup parent", "cleanup child"}));
}

TEST_F(NodeTest, UpdatesRunOnlyWhileTheNodeIsInTheRunningScene) {
    Scene* scene = startScene();
    NamedNode* node = NamedNode::create("n");
    node->journalDraws = false;
    // The pool and later the scene both let go of the node during this test, and this reference
    // carries it across those gaps.
    node->retain();
    // Scheduling outside a scene is accepted but held back, and entering the scene lets the update
    // start.
    node->scheduleUpdate();
    frames(1);
    EXPECT_TRUE(g_journal.empty());
    scene->addChild(node);
    g_journal.clear();
    frames(2);
    EXPECT_EQ(g_journal, (Names{"update n", "update n"}));
    // Without cleanup the update stays registered and is merely paused, so adding the node again
    // resumes it with no new scheduleUpdate().
    node->removeFromParentAndCleanup(false);
    g_journal.clear();
    frames(1);
    EXPECT_TRUE(g_journal.empty());
    scene->addChild(node);
    node->release();
    g_journal.clear();
    frames(1);
    EXPECT_EQ(g_journal, (Names{"update n"}));
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsAndTimersForGood) {
    Scene* scene = startScene();
    Node* node = Node::create();
    scene->addChild(node);
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, "tick");
    // Ten seconds is far longer than the test runs, so a count of zero at the end comes from the
    // cleanup and not from the action finishing.
    node->runAction(MoveBy::create(10, Point(100, 0)));
    frames(1);
    EXPECT_EQ(ticks, 1);
    node->retain();
    node->removeFromParent();
    // Back in the scene the node is running again, which rules out that the timer and action are
    // only paused.
    scene->addChild(node);
    node->release();
    frames(2);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_FALSE(node->isScheduled("tick"));
}

// Guards the pause a node keeps itself while the scheduler has no entry of it.
TEST_F(NodeTest, APauseBeforeAnythingIsScheduledHoldsLaterUpdatesAndTimers) {
    Scene* scene = startScene();
    NamedNode* node = NamedNode::create("n");
    node->journalDraws = false;
    scene->addChild(node);
    node->pauseSchedulerAndActions();
    g_journal.clear();
    node->scheduleUpdate();
    frames(2);
    EXPECT_TRUE(g_journal.empty());
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, "tick");
    frames(2);
    EXPECT_TRUE(g_journal.empty());
    EXPECT_EQ(ticks, 0);
    node->resumeSchedulerAndActions();
    // One frame after the resume gives one call each: the four frames spent paused are not made up
    // for.
    frames(1);
    EXPECT_EQ(g_journal, (Names{"update n"}));
    EXPECT_EQ(ticks, 1);
}

TEST_F(NodeTest, AnActionStartedAfterCleanupRunsAndStopsWithTheNode) {
    Scene* scene = startScene();
    Node* node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(10, Point(100, 0)));
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // Cleanup does not finish a node for good: while still in the scene it takes new actions and
    // moves, here at 60 points a second.
    node->runAction(MoveBy::create(1, Point(60, 0)));
    frames(1);
    EXPECT_GT(node->getPositionX(), 0);
    node->pauseSchedulerAndActions();
    float paused = node->getPositionX();
    frames(1);
    EXPECT_EQ(node->getPositionX(), paused);
    // The action is paused at this point, and cleanup has to remove it all the same.
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(NodeTest, ScheduleOnceCallsAfterItsDelay) {
    Scene* scene = startScene();
    std::vector<float> calls;
    // The callback receives the whole 0.5 s it waited, not the 0.25 s of the last frame. Two of
    // the four frames come after the call and show that it does not repeat.
    scene->scheduleOnce([&](float dt) { calls.push_back(dt); }, "once", 0.5f);
    frames(4);
    EXPECT_EQ(calls, (std::vector<float>{0.5f}));
}

TEST_F(NodeTest, ADestroyedNodeIsNoLongerCalled) {
    Scene* scene = startScene();
    int ticks = 0;
    {
        Node* node = Node::create();
        scene->addChild(node);
        node->schedule([&](float) { ++ticks; }, "tick");
        // No cleanup and not paused: only its death can unschedule it.
        scene->removeChild(node, false);
        // Leaving the scene paused the node. Without this resume the timer would be silent for
        // that reason, and the test would say nothing about destruction.
        node->resumeSchedulerAndActions();
    }
    frames(3);
    EXPECT_EQ(ticks, 1) << "called in the frame before the pool let it go, never after";
}

class CountingComponent : public Component {
public:
    static CountingComponent* create(const std::string& name) {
        auto* component = new CountingComponent();
        component->setName(name);
        component->autorelease();
        return component;
    }
    void onEnter() override { ++entered; }
    void onExit() override { ++exited; }
    void update(float dt) override { total += dt; }
    int entered = 0, exited = 0;
    float total = 0;
};

TEST_F(NodeTest, ComponentsAreNamedAndUpdatedWithTheirNode) {
    Scene* scene = startScene();
    Node* node = Node::create();
    scene->addChild(node);
    CountingComponent* component = CountingComponent::create("counter");
    EXPECT_TRUE(node->addComponent(component));
    EXPECT_FALSE(node->addComponent(CountingComponent::create("counter")));
    EXPECT_EQ(node->getComponent("counter"), component);
    EXPECT_EQ(component->getOwner(), node);
    frames(2);
    EXPECT_FLOAT_EQ(component->total, 0.5f);
    // Removal drops the node's reference, and the component's counters and owner are still read
    // afterwards.
    component->retain();
    EXPECT_TRUE(node->removeComponent("counter"));
    EXPECT_EQ(component->getOwner(), nullptr);
    // The node was already running when the component was added, so adding it counts as entering
    // and removing it as leaving.
    EXPECT_EQ(component->entered, 1);
    EXPECT_EQ(component->exited, 1);
    component->release();
    EXPECT_EQ(node->getComponent("counter"), nullptr);
}

TEST_F(NodeTest, ColourAndOpacityCascadeOnlyWhereEnabled) {
    NodeRGBA* parent = NodeRGBA::create();
    NodeRGBA* child = NodeRGBA::create();
    NodeRGBA* grandchild = NodeRGBA::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    parent->setColor(Color3B(255, 0, 255));
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "cascading is off by default";

    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // Displayed opacity is the node's own value times the parent's displayed share: 128 * 128 /
    // 255 gives 64, while the value set on the child stays 128.
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 255));
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child itself does not cascade";

    child->setCascadeOpacityEnabled(true);
    // Switching the flag on takes effect at once: the grandchild's 255 is multiplied by the
    // child's displayed 64, not by its own 128.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    parent->setOpacity(255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    NodeRGBA* late = NodeRGBA::create();
    parent->setOpacity(51);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 51) << "a child added later takes the parent's share";

    // Switching it off must undo the parent's share too, so each child returns to its own value,
    // 255 and 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

// One root, ten children and ten grandchildren make 21 objects. The count covers all live objects
// in the process, so only the difference from before means anything.
TEST_F(NodeTest, DestroyingATreeReleasesEveryNode) {
    long before = Ref::liveObjectCount();
    Node* root = Node::create();
    for (int i = 0; i < 10; ++i) {
        Node* child = Node::create();
        child->addChild(Node::create());
        root->addChild(child);
    }
    EXPECT_EQ(Ref::liveObjectCount(), before + 21);
    // Until the pool is drained it holds a reference to each node, so the tree outlives the loop
    // whatever the parents do.
    drain();
    EXPECT_EQ(Ref::liveObjectCount(), before);
}

TEST_F(NodeTest, ALayerAndASceneSpanTheDesignArea) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), director()->getWinSize());
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_STREQ(layer->getScriptTypeName(), "Layer");
    EXPECT_STREQ(Scene::create()->getScriptTypeName(), "Scene");
}

// Nodes reach the director only through the host it registers: a node wired to
// another scheduler or runner would never tick or move.
TEST_F(NodeTest, ANewNodeRunsOnTheDirectorsSchedulerAndActionManager) {
    Scene* scene = startScene();
    Node* node = Node::create();
    // Checked before the node joins the scene: the wiring comes with creation, not with entering.
    EXPECT_EQ(node->getScheduler(), director()->getScheduler());
    EXPECT_EQ(node->getActionManager(), director()->getActionManager());
    scene->addChild(node);
    node->runAction(MoveBy::create(0.5f, Point(10, 0)));
    EXPECT_EQ(director()->getActionManager()->numberOfRunningActionsInTarget(node), 1u);
    // Two frames of 0.25 s complete the 0.5 s action, so the node stands exactly at its target.
    frames(2);
    EXPECT_EQ(node->getPosition(), Point(10, 0));
}

}  // namespace
