/*
 * Builds the root node and sizes it once, from the host's design size. The host must be reachable
 * through NodeHost before init() runs.
 */
#include "engine/nodes/Scene.h"

#include "engine/nodes/NodeHost.h"

namespace engine {

Scene* Scene::create() {
    Scene* scene = new Scene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Point(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
    setContentSize(NodeHost::current()->getWinSize());
    return true;
}

}  // namespace engine
