// The root of a tree the director runs: a node the size of the design area.
#pragma once

#include "engine/nodes/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();  // autoreleased, null on failure
    bool init() override;
    const char* getScriptTypeName() const override { return "Scene"; }

protected:
    Scene() = default;
};

}  // namespace engine
