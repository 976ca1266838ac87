/*
 * Puts the first screen together in its constructor; create then runs init, and deletes the scene
 * and returns null if that fails. The constructor calls loadFrames before it makes the layer, and
 * report once both children have been tried.
 */
#include "screen/UpgradeScene.h"

#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "nodes/DesignResolution.h"
#include "nodes/WallpaperLayer.h"
#include "update/UpdateScreenDefaults.h"

UpgradeScene* UpgradeScene::create(SEL_UpgradeFinished onFinished) {
    auto* scene = new UpgradeScene(std::move(onFinished));
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

UpgradeScene::UpgradeScene(SEL_UpgradeFinished onFinished) {
    UpdateScreenDefaults::loadFrames();

    m_layer = UpgradeLayer::create(std::move(onFinished));
    if (m_layer) {
        // Without a GL view there is no frame size to work from, and the layer keeps its default
        // position.
        if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
            const engine::Size& frame = view->getFrameSize();
            m_layer->setPosition(
                designViewpoint(static_cast<int>(frame.width), static_cast<int>(frame.height)));
        }
        addChild(m_layer);
    }

    m_wallpaper = WallpaperLayer::create();
    if (m_wallpaper) {
        m_wallpaper->setZOrder(2);
        addChild(m_wallpaper);
    }
    UpdateScreenDefaults::report();
}

UpgradeScene::~UpgradeScene() = default;
