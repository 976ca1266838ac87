// The delegate of an edit box that reports the end of editing (return pressed)
// to a script function and to a native member function. Give it its edit box
// (setCCEditBox), then call setDelegate. Main thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/nodes/EditBox.h"
#include "engine/nodes/EditBoxDelegate.h"

typedef void (engine::Ref::*SEL_EditEnd)();

class CYEditBox : public engine::Ref, public engine::EditBoxDelegate, public engine::IMEDelegate {
public:
    // Autoreleased, nothing set.
    static CYEditBox* create();
    ~CYEditBox() override;

    // Retained until replaced or until this object goes: forgetting the box as
    // its delegate needs the box alive.
    void setCCEditBox(engine::EditBox* editBox);
    engine::EditBox* getCCEditBox() const { return m_editBox; }
    // Makes this object the edit box's delegate, once one is set.
    void setDelegate();
    // The previous handler id is kept as it was (not released).
    void setEditEndCallback(int handler) { m_editEndCallback = handler; }
    int getEditEndCallback() const { return m_editEndCallback; }
    // The target is retained until replaced or until this object goes.
    void setEditEndCallback(engine::Ref* target, SEL_EditEnd selector);

    void editBoxEditingDidBegin(engine::EditBox* editBox) override;
    void editBoxEditingDidEnd(engine::EditBox* editBox) override;
    void editBoxTextChanged(engine::EditBox* editBox, const std::string& text) override;
    // Script handler first, then the native target.
    void editBoxReturn(engine::EditBox* editBox) override;
    void keyboardWillHide() override;
    void keyboardDidHide() override;

protected:
    CYEditBox() = default;

    int m_editEndCallback = 0;
    engine::EditBox* m_editBox = nullptr;
    engine::Ref* m_nativeTarget = nullptr;
    SEL_EditEnd m_nativeSelector = nullptr;
};
