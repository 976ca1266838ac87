#include <functional>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/nodes/Node.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Writes its name into the journal on every step and never ends; runs `onStop`
// when it is stopped.
class Recorder : public Action {
public:
    static Recorder* create(Journal* journal, std::string name) {
        auto* recorder = new Recorder();
        recorder->journal_ = journal;
        recorder->name_ = std::move(name);
        recorder->autorelease();
        return recorder;
    }
    Action* copy() const override { return create(journal_, name_); }
    bool isDone() const override { return false; }
    void step(float) override { journal_->push_back(name_); }
    void stop() override {
        Action::stop();
        if (onStop) onStop();
    }
    std::function<void()> onStop;

private:
    Journal* journal_ = nullptr;
    std::string name_;
};

// A manager of its own, stepped by hand, over nodes outside any scene.
class ActionManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        manager = new ActionManager();
    }
    void TearDown() override {
        manager->release();
        EngineTest::TearDown();
    }

    std::vector<Node*> makeNodes(int count) {
        std::vector<Node*> nodes;
        for (int i = 0; i < count; ++i) nodes.push_back(Node::create());
        return nodes;
    }
    Journal step() {
        journal.clear();
        manager->update(0.25f);
        return journal;
    }

    ActionManager* manager = nullptr;
    Journal journal;
};

TEST_F(ActionManagerTest, TargetsStepInTheOrderOfTheirFirstActionAcrossRemovals) {
    std::vector<Node*> nodes = makeNodes(8);
    for (int i = 0; i < 8; ++i) {
        manager->addAction(Recorder::create(&journal, std::to_string(i)), nodes[i], false);
    }
    // Five of eight leave: enough to squeeze the holes out of the records.
    for (int i : {1, 2, 3, 5, 6}) manager->removeAllActionsFromTarget(nodes[i]);
    manager->addAction(Recorder::create(&journal, "2 again"), nodes[2], false);
    manager->addAction(Recorder::create(&journal, "4 second"), nodes[4], false);
    EXPECT_EQ(step(), (Journal{"0", "4", "4 second", "7", "2 again"}));
    // Lookups after the squeeze still find each target's own record.
    manager->pauseTarget(nodes[4]);
    EXPECT_TRUE(manager->isTargetPaused(nodes[4]));
    EXPECT_FALSE(manager->isTargetPaused(nodes[7]));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nodes[4]), 2u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nodes[5]), 0u);
    EXPECT_EQ(step(), (Journal{"0", "7", "2 again"}));
    manager->removeAllActions();
    EXPECT_EQ(step(), Journal{});
}

TEST_F(ActionManagerTest, ATargetWithManyActionsKeepsTheirOrderAsSomeAreRemoved) {
    Node* node = Node::create();
    std::vector<Action*> actions;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        actions.push_back(Recorder::create(&journal, name));
        actions.back()->setTag(static_cast<int>(actions.size()));
        manager->addAction(actions.back(), node, false);
    }
    EXPECT_EQ(step(), (Journal{"a", "b", "c", "d", "e"}));
    manager->removeAction(actions[1]);
    manager->removeActionByTag(4, node);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 3u);
    EXPECT_EQ(step(), (Journal{"a", "c", "e"}));
    manager->removeAction(actions[0]);
    EXPECT_EQ(manager->getActionByTag(5, node), actions[4]);
    EXPECT_EQ(manager->getActionByTag(2, node), nullptr);
    manager->addAction(Recorder::create(&journal, "f"), node, false);
    EXPECT_EQ(step(), (Journal{"c", "e", "f"}));
}

TEST_F(ActionManagerTest, AnActionThatStopsAnotherTargetWhileStoppingLeavesEveryRecordSound) {
    std::vector<Node*> nodes = makeNodes(4);
    auto* first = Recorder::create(&journal, "0");
    manager->addAction(first, nodes[0], false);
    for (int i = 1; i < 4; ++i) {
        manager->addAction(Recorder::create(&journal, std::to_string(i)), nodes[i], false);
    }
    // While node 0's action stops, it stops node 1 and starts node 2 on another
    // action: the inner calls come back into a manager that is mid-removal.
    first->onStop = [&] {
        manager->removeAllActionsFromTarget(nodes[1]);
        manager->addAction(Recorder::create(&journal, "2 more"), nodes[2], false);
        manager->addAction(Recorder::create(&journal, "new"), nodes[0], false);
    };
    manager->removeAllActionsFromTarget(nodes[0]);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nodes[1]), 0u);
    // Removing all of node 0's actions takes the one added meanwhile too.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nodes[0]), 0u);
    EXPECT_EQ(step(), (Journal{"2", "2 more", "3"}));
}

TEST_F(ActionManagerTest, PausingAllRunningActionsNamesOnlyTheTargetsItPaused) {
    std::vector<Node*> nodes = makeNodes(4);
    for (int i = 0; i < 4; ++i) {
        manager->addAction(Recorder::create(&journal, std::to_string(i)), nodes[i], i == 3);
    }
    manager->removeAllActionsFromTarget(nodes[1]);
    std::vector<Node*> paused = manager->pauseAllRunningActions();
    EXPECT_EQ(paused, (std::vector<Node*>{nodes[0], nodes[2]}));
    EXPECT_EQ(step(), Journal{});
    manager->resumeTargets(paused);
    EXPECT_EQ(step(), (Journal{"0", "2"}));
}

TEST_F(ActionManagerTest, ANodeKeptOnlyByItsActionsDiesWithTheLastOneAndMayCallBackIn) {
    Node* node = Node::create();
    Node* other = Node::create();
    node->setActionManager(manager);
    other->setActionManager(manager);
    manager->addAction(Recorder::create(&journal, "node"), node, false);
    manager->addAction(Recorder::create(&journal, "other"), other, false);
    drain();
    // Only the manager holds the nodes now; the node's destructor asks the
    // manager to remove its actions again while the manager is removing them.
    manager->removeAllActionsFromTarget(node);
    EXPECT_EQ(step(), (Journal{"other"}));
    manager->removeAllActions();
    EXPECT_EQ(step(), Journal{});
}

}  // namespace

// A node keeps where its first manager holds its actions; a second manager
// running actions on the same nodes must find its own records all the same,
// across squeezes and after the first lets go.
TEST_F(ActionManagerTest, TwoManagersOnTheSameNodesEachFindTheirOwnRecords) {
    std::vector<Node*> nodes = makeNodes(6);
    auto* other = new ActionManager();
    Journal otherJournal;
    for (int i = 0; i < 6; ++i) {
        manager->addAction(Recorder::create(&journal, std::to_string(i)), nodes[i], false);
        other->addAction(Recorder::create(&otherJournal, "o" + std::to_string(i)), nodes[i], false);
    }
    for (int i : {0, 1, 2, 4}) manager->removeAllActionsFromTarget(nodes[i]);
    for (int i : {1, 2, 3, 5}) other->removeAllActionsFromTarget(nodes[i]);
    EXPECT_EQ(step(), (Journal{"3", "5"}));
    other->update(0.25f);
    EXPECT_EQ(otherJournal, (Journal{"o0", "o4"}));
    // Node 0 left the first manager: it now takes it back as well as the second.
    manager->addAction(Recorder::create(&journal, "0 again"), nodes[0], false);
    other->pauseTarget(nodes[0]);
    EXPECT_TRUE(other->isTargetPaused(nodes[0]));
    EXPECT_FALSE(manager->isTargetPaused(nodes[0]));
    EXPECT_EQ(step(), (Journal{"3", "5", "0 again"}));
    otherJournal.clear();
    other->update(0.25f);
    EXPECT_EQ(otherJournal, (Journal{"o4"}));
    EXPECT_EQ(other->numberOfRunningActionsInTarget(nodes[4]), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nodes[4]), 0u);
    other->release();
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nodes[0]), 1u);
}
