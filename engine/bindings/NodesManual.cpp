/*
 * Gives scripts a node's children as an array that is built anew on each call, so changing the
 * table does not change the node.
 */
#include "engine/bindings/ManualBindings.h"

#include <vector>

#include "engine/nodes/Node.h"
#include "engine/script/ScriptObjectRegistry.h"

namespace engine::manual {
namespace {

// Children in drawing order, each as its own script type.
int nodeGetChildren(lua_State* state) {
    auto* self = selfOf<Node>(state, "Node", "getChildren");
    // Sorting comes before the list is read, so that a pending reorder already shows in the
    // result.
    self->sortAllChildren();
    const std::vector<Node*>& children = self->getChildren();
    lua_createtable(state, static_cast<int>(children.size()), 0);
    int index = 0;
    for (Node* child : children) {
        ScriptObjectRegistry::push(state, child, child->getScriptTypeName());
        // Pops the pushed child, which brings the table back to the top for the next round.
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

}  // namespace

void openNodes(lua_State* state) {
    setMember(state, "Node", "getChildren", nodeGetChildren);
}

}  // namespace engine::manual
