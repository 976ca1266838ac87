// A one-line text field. It shows its text (or, while empty, its placeholder)
// with a label child over an optional background sprite. There is no
// on-screen keyboard on the desktop: a test or the launcher drives it with
// openKeyboard(), insertText(), deleteBackward() and pressReturn(), and the
// delegate hears the same events a device's keyboard would cause.
// Main thread only.
#pragma once

#include <string>

#include "engine/nodes/NodeRGBA.h"

namespace engine {

class EditBoxDelegate;
class LabelTTF;
class Sprite;

class EditBox : public NodeRGBA {
public:
    // Autoreleased; the background may be null. Null when the label cannot be made.
    static EditBox* create(const Size& size, Sprite* background = nullptr);
    ~EditBox() override;
    bool initWithSizeAndBackgroundSprite(const Size& size, Sprite* background);
    const char* getScriptTypeName() const override { return "EditBox"; }

    // Not retained: the delegate outlives its edit box or clears itself.
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeHolder_; }
    // In UTF-8 characters; 0 or less means no limit.
    void setMaxLength(int length) { maxLength_ = length; }
    int getMaxLength() const { return maxLength_; }
    void setFont(const std::string& fontName, float fontSize);
    void setFontColor(const Color3B& color);
    LabelTTF* getLabel() const { return label_; }

    // Editing: began, then text changes, then return (ended, then return).
    void openKeyboard();
    void insertText(const std::string& text);
    void deleteBackward();
    void pressReturn();
    bool isEditing() const { return editing_; }

private:
    EditBox() = default;
    void refreshLabel();
    void closeKeyboard();

    EditBoxDelegate* delegate_ = nullptr;
    LabelTTF* label_ = nullptr;
    Sprite* background_ = nullptr;
    std::string text_;
    std::string placeHolder_;
    int maxLength_ = 0;
    bool editing_ = false;
};

}  // namespace engine
