// The edit box as the desktop drives it: keyboard open, typing, return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/EditBox.h"
#include "engine/nodes/EditBoxDelegate.h"
#include "engine/nodes/LabelTTF.h"

namespace {

// Both interfaces write into one list, so the order between editing events and keyboard events can
// be checked, not only the order within each.
class RecordingDelegate : public engine::EditBoxDelegate, public engine::IMEDelegate {
public:
    void editBoxEditingDidBegin(engine::EditBox*) override { events.push_back("began"); }
    void editBoxEditingDidEnd(engine::EditBox*) override { events.push_back("ended"); }
    void editBoxTextChanged(engine::EditBox*, const std::string& text) override {
        events.push_back("changed:" + text);
    }
    // Stores the text the box holds at the moment of the call, which shows that the edit is
    // complete when return is reported.
    void editBoxReturn(engine::EditBox* box) override {
        events.push_back("return:" + box->getText());
    }
    void keyboardDidShow() override { events.push_back("shown"); }
    void keyboardWillHide() override { events.push_back("willHide"); }
    void keyboardDidHide() override { events.push_back("didHide"); }
    std::vector<std::string> events;
};

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override { render_test::beginFrame(); }
    // Drops the autoreleased boxes after each test, so none lives on into the next one.
    void TearDown() override { engine::AutoreleasePool::current()->clear(); }
};

TEST_F(EditBoxTest, ReportsBeganChangedEndedAndReturnInOrder) {
    engine::EditBox* box = engine::EditBox::create(engine::Size(200, 40));
    ASSERT_NE(box, nullptr);
    RecordingDelegate delegate;
    box->setDelegate(&delegate);
    box->insertText("x");  // not editing yet: ignored
    box->openKeyboard();
    box->insertText("ab");
    box->deleteBackward();
    box->insertText("\xC3\xA9");  // é, two bytes
    box->deleteBackward();        // removes both
    box->insertText("c");
    box->pressReturn();
    box->pressReturn();  // no longer editing
    // The first insertion and the second return leave no entry. Each accepted edit reports the
    // whole text, not the piece typed, and return comes last, after the keyboard has hidden.
    const std::vector<std::string> expected = {
        "began",      "shown",    "changed:ab", "changed:a", "changed:a\xC3\xA9", "changed:a",
        "changed:ac", "willHide", "ended",      "didHide",   "return:ac"};
    EXPECT_EQ(delegate.events, expected);
    EXPECT_EQ(box->getText(), "ac");
    EXPECT_EQ(box->getLabel()->getString(), "ac") << "the label shows the text";
    EXPECT_FALSE(box->isEditing());
}

TEST_F(EditBoxTest, ShowsThePlaceholderWhileEmptyAndKeepsTheMaximumLength) {
    engine::EditBox* box = engine::EditBox::create(engine::Size(200, 40));
    box->setPlaceHolder("name");
    EXPECT_EQ(box->getLabel()->getString(), "name");
    box->setMaxLength(3);
    box->openKeyboard();
    box->insertText("abc");
    // The text already has its three characters, so this one is dropped and the earlier text
    // stays.
    box->insertText("d");
    EXPECT_EQ(box->getText(), "abc");
    // Emptying the text brings the placeholder back into the label even though the keyboard was
    // not closed.
    box->setText("");
    EXPECT_EQ(box->getLabel()->getString(), "name");
}

}  // namespace
