/*
 * Shows a centred background with a looping animation above it. The animation is described in a
 * JSON file, assembled from frames already in the sprite frame cache, and then kept in the
 * animation cache, where later forms find it without reading the file. Every failure on the way
 * yields a null animation, and the form then still exists with an empty sprite in the animation's
 * place.
 */
#include "screen/NetworkLoadingForm.h"

#include <cstdio>
#include <vector>

#include "engine/actions/RepeatForever.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/actions/Animate.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "storage/CZFileUtils.h"
#include "update/JsonText.h"

namespace {

// Serves as animation cache key, JSON member and frame name prefix at once, so changing it affects
// all three.
const char* const kAnimationName = "loading";
const char* const kEffectsFile = "config/Effects.json";

}  // namespace

NetworkLoadingForm* NetworkLoadingForm::create() {
    auto* form = new NetworkLoadingForm();
    if (!form->init()) {
        delete form;
        return nullptr;
    }
    form->autorelease();
    return form;
}

engine::Animation* NetworkLoadingForm::loadingAnimation() {
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    // Only a finished animation is cached; after a failure the next form reads the file again.
    if (engine::Animation* cached = cache->animationByName(kAnimationName)) return cached;

    engine::String* file = CZFileUtils::shareFileUtils()->getEncryptedFileData(kEffectsFile);
    if (!file) {
        engine::trace("update", "NetworkLoadingForm: %s not found", kEffectsFile);
        return nullptr;
    }
    // Frames are named loading0001.png upwards, four digits.
    const int kMostFrames = 9999;
    JsonFile effects(kEffectsFile);
    effects.parse(file->getCString(), file->getCString() + file->length());
    const JsonField loading = effects.root()[kAnimationName];
    const int frameCount = loading["frameCount"].integer(0);
    const float interval = static_cast<float>(loading["interval"].number(0));
    const bool animated = loading.object();
    // The upper limit keeps the number within the four digits of the frame names.
    if (effects.ok() && (frameCount < 0 || frameCount > kMostFrames)) {
        engine::logError("%s: %s.frameCount is %d; 0 to %d expected", kEffectsFile, kAnimationName,
                         frameCount, kMostFrames);
        return nullptr;
    }
    if (!effects.ok()) {
        // The overlay goes without its animation; the update itself is unharmed.
        engine::logError("%s; the loading overlay shows no animation", effects.error().c_str());
        return nullptr;
    }
    if (!animated) {
        engine::trace("update", "NetworkLoadingForm: %s has no \"loading\" animation",
                      kEffectsFile);
        return nullptr;
    }

    std::vector<engine::SpriteFrame*> frames;
    engine::SpriteFrameCache* frameCache = engine::SpriteFrameCache::getInstance();
    for (int i = 1; i <= frameCount; ++i) {
        char name[64];
        // Frame 7 becomes loading0007.png. A name the cache does not know is skipped, which
        // shortens the animation instead of failing it.
        std::snprintf(name, sizeof name, "%s%04d.png", kAnimationName, i);
        if (engine::SpriteFrame* frame = frameCache->spriteFrameByName(name)) {
            frames.push_back(frame);
        }
    }
    // This is cached even with no frames in it, so the sheet with the frames has to be loaded
    // before the first call.
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, interval);
    cache->addAnimation(animation, kAnimationName);
    return animation;
}

NetworkLoadingForm::NetworkLoadingForm() {
    m_background = engine::Sprite::createWithSpriteFrameName("netloadingform_bg.png");
    if (m_background) {
        const engine::Size& size = m_background->getContentSize();
        m_background->setAnchorPoint(engine::Point(0, 0));
        // With the anchor at the lower left corner, half the remaining space centres the picture:
        // one of 400 x 200 goes to (120, 380).
        m_background->setPosition((640 - size.width) * 0.5f, (960 - size.height) * 0.5f);
        addChild(m_background, -1);
    }

    m_animatedSprite = engine::Sprite::create();
    addChild(m_animatedSprite);
    engine::Animation* animation = loadingAnimation();
    // An animation may come back without frames, and front() below needs at least one.
    if (!animation || animation->getFrames().empty()) return;

    m_animatedSprite->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
    // The first frame's original size stands for the whole animation, so frames of other sizes
    // would sit off centre.
    const engine::Size& first = animation->getFrames().front().spriteFrame->getOriginalSize();
    const int w = static_cast<int>(first.width);
    const int h = static_cast<int>(first.height);
    m_animatedSprite->setAnchorPoint(engine::Point(0, 0));
    // Integer division keeps the position on whole units: a width of 101 gives 269, not 269.5.
    m_animatedSprite->setPosition(static_cast<float>((640 - w) / 2),
                                  static_cast<float>((960 - h) / 2));
}
