// The busy overlay of the update screen: a centred background and the
// "loading" animation of "config/Effects.json" running over it. Needs the
// frames of "img/ui/netloadingform.plist" and "img/effect/loading.plist" in the
// sprite-frame cache. Main thread only.
#pragma once

#include "screen/UINode.h"

namespace engine {
class Animation;
class Sprite;
}  // namespace engine

class NetworkLoadingForm : public UINode {
public:
    // Autoreleased; null when the node cannot be initialised.
    static NetworkLoadingForm* create();

    bool isTouchInside() override { return true; }
    engine::Sprite* getBackground() const { return m_background; }
    engine::Sprite* getAnimatedSprite() const { return m_animatedSprite; }

    // The cached animation "loading", else built from "config/Effects.json" and
    // cached; null when the file does not parse or has no "loading" object.
    static engine::Animation* loadingAnimation();

protected:
    NetworkLoadingForm();

    engine::Sprite* m_background = nullptr;
    engine::Sprite* m_animatedSprite = nullptr;
};
