/*
 * Runs a script handler with two objects, the node the action runs on and one extra that the
 * action retains, each passed along with its type name.
 */
#include "nodes/CZCallFuncNO.h"

#include "engine/nodes/Node.h"
#include "engine/script/ScriptCalls.h"

namespace {

// Null gives a null name, a node its own script type name, and an object that is not a node the
// plain "Object".
const char* scriptTypeOf(engine::Ref* object) {
    if (!object) return nullptr;
    auto* node = dynamic_cast<engine::Node*>(object);
    return node ? node->getScriptTypeName() : "Object";
}

}  // namespace

CZCallFuncNO* CZCallFuncNO::create(int handler, engine::Ref* object) {
    auto* action = new CZCallFuncNO();
    if (!action->initWithScriptHandler(handler)) {
        delete action;
        return nullptr;
    }
    engine::assignRetained(action->m_object, object);
    action->autorelease();
    return action;
}

CZCallFuncNO::~CZCallFuncNO() {
    if (m_object) m_object->release();
}

CZCallFuncNO* CZCallFuncNO::copy() const {
    auto* action = new CZCallFuncNO();
    action->shareNodeCallbackOf(*this);
    engine::assignRetained(action->m_object, m_object);
    action->autorelease();
    return action;
}

void CZCallFuncNO::execute() {
    // An action without a handler does nothing when it runs.
    if (!handler_) return;
    engine::scriptCallWithObjects(handler_->id, target_, scriptTypeOf(target_), m_object,
                                  scriptTypeOf(m_object), true);
}
