/*
 * Keeps the text and shows it through a label child that is refreshed on every change. Editing is
 * a flag: openKeyboard() raises it, insertText() and deleteBackward() act only while it is up, and
 * pressReturn() lowers it through closeKeyboard(). Those calls notify the delegate; setText()
 * called directly does not.
 */
#include "engine/nodes/EditBox.h"

#include "engine/base/Utf8.h"
#include "engine/nodes/EditBoxDelegate.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/nodes/Sprite.h"

namespace engine {

EditBox* EditBox::create(const Size& size, Sprite* background) {
    auto* box = new EditBox();
    if (!box->initWithSizeAndBackgroundSprite(size, background)) {
        box->release();
        return nullptr;
    }
    box->autorelease();
    return box;
}

EditBox::~EditBox() {
    if (label_) label_->release();
    if (background_) background_->release();
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Sprite* background) {
    if (!NodeRGBA::init()) return false;
    setContentSize(size);
    setAnchorPoint(Point(0.5f, 0.5f));
    if (background) {
        // This reference keeps the pointer good even if the sprite is removed from the children.
        assignRetained(background_, background);
        background_->setAnchorPoint(Point(0.5f, 0.5f));
        background_->setPosition(Point(size.width / 2, size.height / 2));
        addChild(background_, -1);
    }
    // The font is 60% of the height: a box 40 high gets size 24.
    LabelTTF* label = LabelTTF::create("", "", size.height * 0.6f, Size(size.width, size.height),
                                       TextAlignment::LEFT, VerticalTextAlignment::CENTER);
    if (!label) return false;
    assignRetained(label_, label);
    label_->setAnchorPoint(Point(0, 0));
    addChild(label_, 1);
    return true;
}

void EditBox::refreshLabel() {
    label_->setString(text_.empty() ? placeHolder_ : text_);
}

void EditBox::setText(const std::string& text) {
    // The length limit is not applied here; insertText() checks it before calling.
    text_ = text;
    refreshLabel();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeHolder_ = text;
    refreshLabel();
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    label_->setFontName(fontName);
    label_->setFontSize(fontSize);
}

void EditBox::setFontColor(const Color3B& color) {
    label_->setColor(color);
}

void EditBox::openKeyboard() {
    if (editing_) return;
    // Raised before the delegate is told, so a callback can already insert text, and opening again
    // from it does nothing.
    editing_ = true;
    // Null when there is no delegate or it is not also an IMEDelegate.
    auto* keyboard = dynamic_cast<IMEDelegate*>(delegate_);
    if (keyboard) keyboard->keyboardWillShow();
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
    if (keyboard) keyboard->keyboardDidShow();
}

void EditBox::insertText(const std::string& text) {
    if (!editing_ || text.empty()) return;
    std::string next = text_ + text;
    // Text that would pass the limit is refused whole, not cut: with a limit of 5, "abc" plus
    // "def" stays "abc".
    if (maxLength_ > 0 && utf8Length(next) > static_cast<std::size_t>(maxLength_)) return;
    setText(next);
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::deleteBackward() {
    if (!editing_ || text_.empty()) return;
    // Steps back over UTF-8 continuation bytes to the start of the last character: in "aé" (61 c3
    // a9) end goes from 2 to 1, leaving "a".
    std::size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xc0) == 0x80) --end;
    setText(text_.substr(0, end));
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::closeKeyboard() {
    // Lowered first, so text inserted from the callbacks below is ignored.
    editing_ = false;
    auto* keyboard = dynamic_cast<IMEDelegate*>(delegate_);
    if (keyboard) keyboard->keyboardWillHide();
    if (delegate_) delegate_->editBoxEditingDidEnd(this);
    if (keyboard) keyboard->keyboardDidHide();
}

void EditBox::pressReturn() {
    if (!editing_) return;
    closeKeyboard();
    if (delegate_) delegate_->editBoxReturn(this);
}

}  // namespace engine
