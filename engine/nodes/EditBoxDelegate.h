// What an edit box tells its delegate. The keyboard events reach a delegate
// that is also an IMEDelegate.
#pragma once

#include <string>

namespace engine {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) {}
    virtual void editBoxEditingDidEnd(EditBox* editBox) {}
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
    // Return was pressed: editing has ended just before.
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

// The on-screen keyboard's comings and goings.
class IMEDelegate {
public:
    virtual ~IMEDelegate() = default;
    virtual void keyboardWillShow() {}
    virtual void keyboardDidShow() {}
    virtual void keyboardWillHide() {}
    virtual void keyboardDidHide() {}
};

}  // namespace engine
