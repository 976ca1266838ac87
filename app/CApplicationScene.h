// The bottom scene of the director's stack, below the update screen. It lives
// until the engine ends; its end is the application's end (Uninit).
#pragma once

#include "engine/nodes/Scene.h"

class GameApplication;

class CApplicationScene : public engine::Scene {
public:
    // Autoreleased; null when the scene cannot be initialised.
    static CApplicationScene* create(GameApplication* app);
    ~CApplicationScene() override;

protected:
    explicit CApplicationScene(GameApplication* app) : m_app(app) {}

    GameApplication* m_app = nullptr;  // not owned
};
