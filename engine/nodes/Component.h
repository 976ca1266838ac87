// A named piece of behaviour or data that a node carries. The owning node
// retains it, updates it with its own update and tells it when it is added and
// removed. Main thread only.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Component : public Ref {
public:
    static Component* create();  // autoreleased
    ~Component() override = default;
    virtual bool init() { return true; }

    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void update(float dt) {}

    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // Not retained: the owner outlives its components' membership.
    Node* getOwner() const { return owner_; }
    void setOwner(Node* owner) { owner_ = owner; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

protected:
    Component() = default;

private:
    std::string name_;
    Node* owner_ = nullptr;
    bool enabled_ = true;
};

}  // namespace engine
