/*
 * Passes an edit box's return key on to a script handler and a native member function, while the
 * other editing and keyboard notifications are only logged. The box is retained here, so both
 * replacing it and destroying this object first withdraw the delegate registration and then drop
 * the reference. Setting a box does not register for its notifications: setDelegate has to follow,
 * and again after each change of box.
 */
#include "nodes/CYEditBox.h"

#include "engine/base/Log.h"
#include "engine/nodes/EditBox.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"

CYEditBox* CYEditBox::create() {
    auto* box = new CYEditBox();
    box->autorelease();
    return box;
}

CYEditBox::~CYEditBox() {
    // The edit box does not retain its delegate: make sure it forgets us.
    if (m_editBox && m_editBox->getDelegate() == this) m_editBox->setDelegate(nullptr);
    if (m_editBox) m_editBox->release();
    if (m_nativeTarget) m_nativeTarget->release();
}

void CYEditBox::setCCEditBox(engine::EditBox* editBox) {
    // A box that reports to some other delegate keeps it, and passing the current box again leaves
    // its registration in place.
    if (m_editBox && m_editBox != editBox && m_editBox->getDelegate() == this) {
        m_editBox->setDelegate(nullptr);
    }
    engine::assignRetained(m_editBox, editBox);
}

void CYEditBox::setDelegate() {
    if (m_editBox) m_editBox->setDelegate(this);
}

void CYEditBox::setEditEndCallback(engine::Ref* target, SEL_EditEnd selector) {
    engine::assignRetained(m_nativeTarget, target);
    m_nativeSelector = selector;
}

void CYEditBox::editBoxEditingDidBegin(engine::EditBox*) {
    engine::log("------------editBoxEditingDidBegin------------");
}

void CYEditBox::editBoxEditingDidEnd(engine::EditBox*) {
    engine::log("------------editBoxEditingDidEnd------------");
}

void CYEditBox::editBoxTextChanged(engine::EditBox*, const std::string&) {
    engine::log("------------editBoxTextChanged------------");
}

void CYEditBox::keyboardWillHide() {
    engine::log("------------keyboardWillHide------------");
}

void CYEditBox::keyboardDidHide() {
    engine::log("------------keyboardDidHide------------");
}

void CYEditBox::editBoxReturn(engine::EditBox*) {
    // Zero, the initial value, means no script handler.
    if (m_editEndCallback > 0) {
        if (CZScriptEngineProtocol* engine =
                CZScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeEditBoxEndEvent(m_editEndCallback);
        }
    }
    // Runs whether or not a script engine exists, but needs both the target and the selector.
    if (m_nativeTarget && m_nativeSelector) (m_nativeTarget->*m_nativeSelector)();
}
