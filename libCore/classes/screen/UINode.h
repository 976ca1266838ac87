// A node of the update screen's own widgets; isTouchInside() tells whether the
// widget claims touches on it.
#pragma once

#include "engine/nodes/Node.h"

class UINode : public engine::Node {
public:
    virtual bool isTouchInside() { return false; }

protected:
    UINode() = default;
};
