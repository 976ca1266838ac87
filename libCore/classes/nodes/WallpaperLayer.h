// Bars that fill the screen beside the fixed 640 x 960 design area: left and
// right on a wide screen, above and below on a tall one. The bars' sprite
// frames stay loaded while at least one wallpaper layer lives. Main thread only.
#pragma once

#include "engine/nodes/Layer.h"

namespace engine {
class Sprite;
}

class WallpaperLayer : public engine::Layer {
public:
    // Autoreleased; null when the layer cannot be initialised.
    static WallpaperLayer* create();
    ~WallpaperLayer() override;

    // Places the bars for the GL view's current frame size; without a view the
    // bars stay where they are.
    void updateWallpaperPos();
    static int liveCount() { return s_liveCount; }

    engine::Sprite* getLeftBar() const { return m_leftBar; }
    engine::Sprite* getRightBar() const { return m_rightBar; }
    engine::Sprite* getTopBar() const { return m_topBar; }
    engine::Sprite* getBottomBar() const { return m_bottomBar; }

protected:
    WallpaperLayer();

    engine::Sprite* m_leftBar = nullptr;
    engine::Sprite* m_rightBar = nullptr;
    engine::Sprite* m_topBar = nullptr;
    engine::Sprite* m_bottomBar = nullptr;

private:
    static int s_liveCount;
};
