/*
 * Creates a component and returns it autoreleased, or null when init() refuses.
 */
#include "engine/nodes/Component.h"

namespace engine {

Component* Component::create() {
    Component* component = new Component();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

}  // namespace engine
