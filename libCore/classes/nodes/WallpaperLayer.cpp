/*
 * Builds up to four bars from one sprite sheet, adds them as children and lines their inner edges
 * up with the borders of the centred design area. A static count of live layers decides when the
 * sheet's frames and texture are unloaded, so several layers can share them. Positions are set
 * once in the constructor; after a change of frame size updateWallpaperPos must be called again.
 */
#include "nodes/WallpaperLayer.h"

#include "engine/director/Director.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "nodes/DesignResolution.h"

using engine::Point;

namespace {

const char* const kFrameList = "img/ui/wallpaper.plist";
const char* const kTexture = "img/ui/wallpaper.png";

// A missing frame leaves that bar out (the sprite creator has logged it).
engine::Sprite* makeBar(const char* frame, bool flipX, bool flipY, const Point& anchor) {
    engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName(frame);
    if (!bar) return nullptr;
    bar->setFlipX(flipX);
    bar->setFlipY(flipY);
    bar->setAnchorPoint(anchor);
    return bar;
}

}  // namespace

int WallpaperLayer::s_liveCount = 0;

WallpaperLayer* WallpaperLayer::create() {
    auto* layer = new WallpaperLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

WallpaperLayer::WallpaperLayer() {
    // Counted before the early return below, because the destructor takes one off even for a layer
    // without bars or one whose init failed.
    ++s_liveCount;
    // Without the bars what lies outside the design area stays black.
    if (!engine::FileUtils::getInstance()->isFileExist(kFrameList)) return;
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kFrameList);
    // Each anchor is the bar's corner that touches the design area, so the bar grows outwards from
    // there whatever its size.
    m_leftBar = makeBar("wallpaper_horz.png", true, false, Point(1, 0));
    m_rightBar = makeBar("wallpaper_horz.png", false, false, Point(0, 0));
    m_topBar = makeBar("wallpaper_vert.png", false, false, Point(0, 0));
    m_bottomBar = makeBar("wallpaper_vert.png", false, true, Point(0, 1));
    for (engine::Sprite* bar : {m_leftBar, m_rightBar, m_topBar, m_bottomBar}) {
        if (bar) addChild(bar);
    }
    updateWallpaperPos();
}

WallpaperLayer::~WallpaperLayer() {
    // The bars go first, so that they no longer use the frames and texture when the last layer
    // unloads them.
    removeAllChildrenWithCleanup(true);
    if (--s_liveCount == 0 && engine::FileUtils::getInstance()->isFileExist(kFrameList)) {
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kFrameList);
        engine::TextureCache::getInstance()->removeTextureForKey(kTexture);
    }
}

void WallpaperLayer::updateWallpaperPos() {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!view) return;
    const engine::Size& frame = view->getFrameSize();
    float scale = 0, designWidth = 0, designHeight = 0;
    engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
    Point offset;
    engine::Size design;
    calcDesignResolution(static_cast<int>(frame.width), static_cast<int>(frame.height), scale,
                         designWidth, designHeight, policy, offset, design);
    // On a 2560 x 1920 frame the offset is (320, 0): the left bar ends at x = 320 and the right
    // one starts at 320 + 640 = 960.
    if (m_leftBar) m_leftBar->setPosition(offset);
    if (m_rightBar) m_rightBar->setPosition(offset.x + design.width, offset.y);
    if (m_topBar) m_topBar->setPosition(offset.x, offset.y + design.height);
    if (m_bottomBar) m_bottomBar->setPosition(offset);
}
