// The first scene the app shows: the update screen's layer, placed on the
// design area, under the wallpaper bars. Main thread only.
#pragma once

#include "engine/nodes/Scene.h"
#include "screen/UpgradeLayer.h"

class WallpaperLayer;

class UpgradeScene : public engine::Scene {
public:
    // Autoreleased; null when the scene cannot be initialised.
    static UpgradeScene* create(SEL_UpgradeFinished onFinished);
    ~UpgradeScene() override;

    UpgradeLayer* getLayer() const { return m_layer; }
    WallpaperLayer* getWallpaper() const { return m_wallpaper; }

protected:
    explicit UpgradeScene(SEL_UpgradeFinished onFinished);

    UpgradeLayer* m_layer = nullptr;
    WallpaperLayer* m_wallpaper = nullptr;
};
