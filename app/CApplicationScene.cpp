/*
 * Hands the scene out only once init has succeeded; its destructor passes the end on to the
 * application.
 */
#include "app/CApplicationScene.h"

#include "app/GameApplication.h"

CApplicationScene* CApplicationScene::create(GameApplication* app) {
    auto* scene = new CApplicationScene(app);
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

CApplicationScene::~CApplicationScene() {
    if (m_app) m_app->Uninit();
}
