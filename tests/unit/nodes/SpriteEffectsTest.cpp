// CZSprite's effect parameters, its colour matrices and blur step, the programs
// it builds, its actions, and what its effects draw in a real GL frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "engine/actions/MoveBy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/Sprite.h"
#include "engine/notification/NotificationCenter.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine_render/RenderTestSupport.h"
#include "nodes/CZActionBlurSize.h"
#include "nodes/CZActionBlurSizeTo.h"
#include "nodes/CZActionBrightness.h"
#include "nodes/CZActionBrightnessTo.h"
#include "nodes/CZActionContrast.h"
#include "nodes/CZActionContrastTo.h"
#include "nodes/CZActionGray.h"
#include "nodes/CZActionSaturation.h"
#include "nodes/CZActionSaturationTo.h"
#include "nodes/CZSprite.h"

using engine::Color4B;
using engine::Point;
using engine::Rect;
using engine::RenderCounters;
using sprite_test::rgbNear;

namespace {

// Adds two images to those of the base fixture. wide.png has unequal sides, so a mix-up of width
// and height shows in blur steps and sizes; colour.png has three unlike channels, so a colour
// matrix applied to the wrong channel shows in the pixel.
class SpriteEffectsTest : public sprite_test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        writeSolidPNG("wide.png", 256, 128, Color4B(255, 255, 255, 255));
        writeSolidPNG("colour.png", 16, 16, kColour);
    }
    // The sprite drawn alone with its bottom-left corner at (8, 8); the frame read back.
    static engine::Image drawn(engine::Sprite* sprite) {
        render_test::beginFrame();
        // The anchor and position are overwritten for good, so a sprite passed in loses the place
        // it had. With the anchor at its corner, the position is where the bottom-left pixel goes.
        sprite->setAnchorPoint(Point(0, 0));
        sprite->setPosition(Point(8, 8));
        sprite->visit();
        return render_test::readFrame();
    }
    static Color4B centreOf(const engine::Image& frame) {
        // A 16 x 16 sprite drawn from (8, 8) covers pixels 8 to 23, so (16, 16) is in its middle,
        // away from the edges.
        return render_test::pixelAt(frame, 16, 16);
    }

    static inline const Color4B kColour{200, 120, 40, 255};
};

// One step of a setter case.
enum class Param { Gray, Blur, Brightness, Contrast, Saturation };
struct Step {
    Param param;
    // For Gray the number stands for a switch: 0 is off and anything else is on.
    float value;
};

void apply(CZSprite* sprite, const Step& step) {
    switch (step.param) {
        case Param::Gray:
            sprite->setGrayed(step.value != 0);
            break;
        case Param::Blur:
            sprite->setBlurSize(step.value);
            break;
        case Param::Brightness:
            sprite->setBrightness(step.value);
            break;
        case Param::Contrast:
            sprite->setContrast(step.value);
            break;
        case Param::Saturation:
            sprite->setSaturation(step.value);
            break;
    }
}

// The steps run in order on a new sprite, and the other fields give the state after the last step.
struct SetterCase {
    const char* name;
    std::vector<Step> steps;
    SpriteShaderType type;
    bool grayed;
    float blur, brightness, contrast, saturation;
};

// The cases pin down four rules: values are clamped to -100 to 100, or 0 to 3 for blur; a change
// of less than 0.0001 is ignored; a new effect clears the one in force; and setting an effect to
// the value it already has leaves another effect alone. That is why brightness 0 after saturation
// 50 keeps the saturation: brightness was 0 already.
TEST_F(SpriteEffectsTest, SettersClampCompareAndKeepOneEffectAtATime) {
    using P = Param;
    const SetterCase cases[] = {
        {"a new sprite", {}, sstNone, false, 0, 0, 0, 0},
        {"grey on", {{P::Gray, 1}}, sstGray, true, 0, 0, 0, 0},
        {"grey on, then off", {{P::Gray, 1}, {P::Gray, 0}}, sstNone, false, 0, 0, 0, 0},
        {"brightness then saturation clears brightness",
         {{P::Brightness, 30}, {P::Saturation, 50}},
         sstSaturation,
         false,
         0,
         0,
         0,
         50},
        {"saturation then brightness 0 changes nothing",
         {{P::Saturation, 50}, {P::Brightness, 0}},
         sstSaturation,
         false,
         0,
         0,
         0,
         50},
        {"brightness 250 is stored as 100",
         {{P::Brightness, 250}},
         sstBrightness,
         false,
         0,
         100,
         0,
         0},
        {"brightness -250 is stored as -100",
         {{P::Brightness, -250}},
         sstBrightness,
         false,
         0,
         -100,
         0,
         0},
        {"contrast 101 is stored as 100", {{P::Contrast, 101}}, sstContrast, false, 0, 0, 100, 0},
        {"saturation -99.7 is stored unrounded",
         {{P::Saturation, -99.7f}},
         sstSaturation,
         false,
         0,
         0,
         0,
         -99.7f},
        {"blur 5 is stored as 3", {{P::Blur, 5}}, sstBlur, false, 3, 0, 0, 0},
        {"blur -1 is stored as 0 and is off", {{P::Blur, -1}}, sstNone, false, 0, 0, 0, 0},
        {"a tiny blur over a blur is stored and switches it off",
         {{P::Blur, 2}, {P::Blur, 0.00005f}},
         sstNone,
         false,
         0.00005f,
         0,
         0,
         0},
        {"a tiny blur with no blur in force changes nothing",
         {{P::Blur, 0.00005f}},
         sstNone,
         false,
         0,
         0,
         0,
         0},
        {"grey off while a blur is in force changes nothing",
         {{P::Blur, 2}, {P::Gray, 0}},
         sstBlur,
         false,
         2,
         0,
         0,
         0},
        {"grey over a contrast", {{P::Contrast, -40}, {P::Gray, 1}}, sstGray, true, 0, 0, 0, 0},
        {"brightness back to 0 is off",
         {{P::Brightness, 30}, {P::Brightness, 0}},
         sstNone,
         false,
         0,
         0,
         0,
         0},
        {"a change within 0.0001 is no change",
         {{P::Contrast, 20}, {P::Contrast, 20.00005f}},
         sstContrast,
         false,
         0,
         0,
         20,
         0},
    };
    // Each case gets its own sprite, so no effect is carried over. For the case 20 to 20.00005,
    // the float comparison allows only a few units in the last place, far less than 0.00005, so
    // storing the second value would fail.
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = CZSprite::create("wide.png");
        ASSERT_NE(sprite, nullptr);
        for (const Step& step : c.steps) apply(sprite, step);
        EXPECT_EQ(sprite->getShaderType(), c.type);
        EXPECT_EQ(sprite->getGrayed(), c.grayed);
        EXPECT_FLOAT_EQ(sprite->getBlurSize(), c.blur);
        EXPECT_FLOAT_EQ(sprite->getBrightness(), c.brightness);
        EXPECT_FLOAT_EQ(sprite->getContrast(), c.contrast);
        EXPECT_FLOAT_EQ(sprite->getSaturation(), c.saturation);
        const bool effect = c.type != sstNone;
        engine::GLProgram* builtIn =
            engine::ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor);
        // Comparing the two truth values checks both directions: an effect must leave the built-in
        // program, and switching it off must bring that program back.
        EXPECT_EQ(sprite->getShaderProgram() == builtIn, !effect)
            << "the built-in program exactly when no effect is on";
    }
}

struct MatrixCase {
    const char* name;
    std::function<void(CZSprite*)> set;
    // Element (row, column); the 3 x 4 part that can differ from the identity.
    std::function<float(int row, int column)> expected;
};

// The functions below fall back on this for the elements that their effect must leave untouched.
float identity(int r, int c) {
    return r == c ? 1.f : 0.f;
}

TEST_F(SpriteEffectsTest, ColourMatricesInStorageOrder) {
    // Contrast c scales by (150 + c) / 150, so 100 gives 250 / 150 = 5/3 and -100 gives 50 / 150 =
    // 1/3. The offset (1 - k) * 0.5 is then -1/3 or 1/3, which keeps middle grey, 0.5, where it
    // is.
    const float k = 250.f / 150, kLow = 50.f / 150;
    const MatrixCase cases[] = {
        {"brightness 250 adds 0.5 to each channel", [](CZSprite* s) { s->setBrightness(250); },
         [](int r, int c) { return c == 3 && r < 3 ? 0.5f : identity(r, c); }},
        {"brightness -40 takes 0.2", [](CZSprite* s) { s->setBrightness(-40); },
         [](int r, int c) { return c == 3 && r < 3 ? -0.2f : identity(r, c); }},
        {"contrast 100: k 5/3, offset -1/3", [](CZSprite* s) { s->setContrast(100); },
         [k](int r, int c) {
             // Column 3 holds the offset in its first three rows and 1 in the last, so alpha is
             // passed through. The other columns have k on the diagonal and 0 elsewhere.
             return c == 3 ? (r < 3 ? (1 - k) * 0.5f : 1.f) : (r == c ? k : 0.f);
         }},
        {"contrast -100: k 1/3, offset 1/3", [](CZSprite* s) { s->setContrast(-100); },
         [kLow](int r, int c) {
             return c == 3 ? (r < 3 ? (1 - kLow) * 0.5f : 1.f) : (r == c ? kLow : 0.f);
         }},
        {"saturation -99.7 uses s = 51/150", [](CZSprite* s) { s->setSaturation(-99.7f); },
         [](int r, int c) {
             // The sprite stores -99.7, but the matrix works with -99: 150 - 99 = 51, so s is 0.34
             // and t is 0.66.
             const float s = 51.f / 150, t = 1 - s, w[] = {0.3086f * t, 0.6094f * t, 0.0820f * t};
             // Each colour row gets the three weights, plus s on the diagonal. The weights add up
             // to t, so a row sums to t + s = 1 and greys keep their brightness.
             return c < 3 && r < 3 ? w[c] + (r == c ? s : 0.f) : identity(r, c);
         }},
        {"saturation after brightness holds only saturation",
         [](CZSprite* s) {
             // Brightness 30 would leave 0.15 in column 3. The expected matrix has 0 there, so
             // anything left over from the first effect fails the case.
             s->setBrightness(30);
             s->setSaturation(50);
         },
         [](int r, int c) {
             // Above zero s exceeds 1: 200 / 150 = 4/3, so t is -1/3 and the weights turn
             // negative, which pushes the channels apart.
             const float s = 200.f / 150, t = 1 - s, w[] = {0.3086f * t, 0.6094f * t, 0.0820f * t};
             return c < 3 && r < 3 ? w[c] + (r == c ? s : 0.f) : identity(r, c);
         }},
        {"contrast 10 to 20 recomputes the matrix",
         [](CZSprite* s) {
             s->setContrast(10);
             s->setContrast(20);
         },
         [](int r, int c) {
             // A matrix left over from contrast 10 would have 160 / 150 on the diagonal, about
             // 0.067 off, far beyond the tolerance.
             const float k20 = 170.f / 150;
             return c == 3 ? (r < 3 ? (1 - k20) * 0.5f : 1.f) : (r == c ? k20 : 0.f);
         }},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = CZSprite::create("wide.png");
        c.set(sprite);
        const float* m = sprite->getColorMatrix().m;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                // The matrix is stored column by column, so the offset for red, row 0 of column 3,
                // is element 12.
                EXPECT_NEAR(m[4 * column + row], c.expected(row, column), 1e-6)
                    << "row " << row << ", column " << column;
            }
        }
    }
}

TEST_F(SpriteEffectsTest, BlurStepIsTheUnclampedSizeInTexels) {
    CZSprite* sprite = CZSprite::create("wide.png");
    sprite->setBlurSize(5);
    // The stored blur size is limited to 3, yet the step is taken from the 5 that was passed in,
    // divided by the texture's width and height.
    EXPECT_FLOAT_EQ(sprite->getBlurStep().x, 5.f / 256);
    EXPECT_FLOAT_EQ(sprite->getBlurStep().y, 5.f / 128);
    sprite->setBlurSize(-1);
    EXPECT_EQ(sprite->getShaderType(), sstNone);
    EXPECT_FLOAT_EQ(sprite->getBlurStep().x, 5.f / 256) << "kept when the blur is switched off";

    // Guards a division by the size of a texture that is not there.
    CZSprite* plain = CZSprite::create();
    ASSERT_NE(plain, nullptr);
    // With no texture there is no size to divide by. The blur is still switched on and its size
    // clamped from 7 to 3, but the step stays at zero.
    plain->setBlurSize(7);
    EXPECT_FLOAT_EQ(plain->getBlurSize(), 3);
    EXPECT_EQ(plain->getShaderType(), sstBlur);
    EXPECT_EQ(plain->getBlurStep().x, 0);
    EXPECT_EQ(plain->getBlurStep().y, 0);
}

TEST_F(SpriteEffectsTest, ProgramsAreBuiltOncePerShaderPairAndNeverForAValueChange) {
    // A fresh cache: no effect program exists yet.
    engine::ShaderCache::destroyInstance();
    // Both sprites are made after the cache was destroyed, so the program they start with comes
    // from the new cache.
    CZSprite* sprite = CZSprite::create("wide.png");
    CZSprite* other = CZSprite::create("wide.png");
    engine::GLProgram* brightness = nullptr;
    // The steps share two sprites and depend on their order: an effect costs a build only the
    // first time its shader pair is needed. Over the whole list that makes three builds, one for
    // the colour matrices, one for blur and one for grey.
    const struct {
        const char* name;
        std::function<void()> change;
        unsigned long builds;
    } steps[] = {
        {"brightness on",
         [&] {
             sprite->setBrightness(10);
             // Kept for the checks after the loop, where the other sprite must have this same
             // program and the grey one must not.
             brightness = sprite->getShaderProgram();
         },
         1},
        {"brightness 10 to 20", [&] { sprite->setBrightness(20); }, 0},
        {"brightness 20 to -70", [&] { sprite->setBrightness(-70); }, 0},
        {"contrast shares the brightness files", [&] { sprite->setContrast(5); }, 0},
        {"another sprite shares the program", [&] { other->setSaturation(5); }, 0},
        {"blur on", [&] { sprite->setBlurSize(1); }, 1},
        {"blur 1 to 2", [&] { sprite->setBlurSize(2); }, 0},
        {"off", [&] { sprite->setBlurSize(0); }, 0},
        {"grey on", [&] { sprite->setGrayed(true); }, 1},
        {"forced, with a live program", [&] { sprite->setShaderType(sstGray, true); }, 0},
        {"the same type again", [&] { sprite->setShaderType(sstGray, false); }, 0},
    };
    for (const auto& step : steps) {
        unsigned long before = RenderCounters::programBuilds();
        // Only the difference around one step is compared, so builds made earlier in the process
        // do not matter.
        step.change();
        EXPECT_EQ(RenderCounters::programBuilds() - before, step.builds) << step.name;
    }
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(other->getShaderProgram(), brightness);
    EXPECT_NE(sprite->getShaderProgram(), brightness) << "grey has its own program";
}

// Effect sprites drawn by themselves share a draw when their effect matches
// and, for a program that takes its values as uniforms (the core's own), when
// the values match too; the game's colour-matrix program takes them per
// vertex, so other strengths join the draw. Each must look as it does alone,
// and as it does drawn by itself (draw checks on), where the game's program
// reads the values as constants.
TEST_F(SpriteEffectsTest, EffectSpritesShareADrawOnlyWhereTheirValuesAllowIt) {
    const struct {
        const char* name;
        float first, second;  // brightness; 0 is no effect
        // Strengths 40 and -40 join in one draw when the values travel with the vertices but need
        // two when they are uniforms. An effect beside none takes two either way, because the
        // programs differ.
        unsigned long callsWithGameShaders, callsWithBuiltInShaders;
    } cases[] = {
        {"the same brightness", 40, 40, 1, 1},
        {"another brightness", 40, -40, 1, 2},
        {"an effect beside none", 40, 0, 2, 2},
        {"neither", 0, 0, 1, 1},
    };
    // Makes a new sprite on each call, so the sprites drawn alone as a reference and those in the
    // shared frame do not affect each other.
    auto make = [](float brightness, float x) {
        CZSprite* sprite = CZSprite::create("colour.png");
        if (brightness != 0) sprite->setBrightness(brightness);
        sprite->setAnchorPoint(Point(0, 0));
        sprite->setPosition(Point(x, 8));
        return sprite;
    };
    enum class Way { GameShaders, GameShadersEachAlone, BuiltInShaders };
    // The setting outlives the test, so its old value is kept and put back at the end.
    const bool checksBefore = engine::drawErrorChecks();
    // The built-in way has to come last: it deletes the shader folder, and nothing puts the files
    // back for a later way.
    for (Way way : {Way::GameShaders, Way::GameShadersEachAlone, Way::BuiltInShaders}) {
        SCOPED_TRACE(static_cast<int>(way));
        engine::setDrawErrorChecks(way == Way::GameShadersEachAlone);
        if (way == Way::BuiltInShaders) {
            // Three things have to go: the programs already built from the game's files, the files
            // themselves, and the remembered lookups that would still find them.
            engine::ShaderCache::destroyInstance();
            std::filesystem::remove_all(dir_ / "shader");
            engine::FileUtils::getInstance()->purgeCachedEntries();
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The sprites alone, batched: the reference for the way under test.
            engine::setDrawErrorChecks(false);
            // drawn moves each sprite to (8, 8), so both references are read at the same pixel
            // whatever x they were made with.
            const Color4B alone[2] = {centreOf(drawn(make(c.first, 8))),
                                      centreOf(drawn(make(c.second, 8)))};
            engine::setDrawErrorChecks(way == Way::GameShadersEachAlone);
            render_test::beginFrame();
            engine::Node* root = engine::Node::create();
            root->addChild(make(c.first, 8));
            // The second sprite covers x 40 to 55, clear of the first at 8 to 23, so pixel 48
            // belongs to it alone.
            root->addChild(make(c.second, 40));
            const unsigned long before = RenderCounters::drawCalls();
            root->visit();
            // Batched sprites may still be waiting after visit. Ending the frame sends them out,
            // so the counter has to be read after this line.
            engine::FrameRenderer::endFrame();
            // With draw checks on, each sprite is drawn by itself, so that way expects 2 calls in
            // every case.
            const unsigned long calls = way == Way::GameShaders      ? c.callsWithGameShaders
                                        : way == Way::BuiltInShaders ? c.callsWithBuiltInShaders
                                                                     : 2;
            EXPECT_EQ(RenderCounters::drawCalls() - before, calls);
            const engine::Image frame = render_test::readFrame();
            EXPECT_TRUE(rgbNear(render_test::pixelAt(frame, 16, 16), alone[0], 2));
            EXPECT_TRUE(rgbNear(render_test::pixelAt(frame, 48, 16), alone[1], 2));
        }
    }
    engine::setDrawErrorChecks(checksBefore);
}

// Guards an effect that a new texture or frame silently switched off.
TEST_F(SpriteEffectsTest, ANewTextureKeepsTheEffectInForce) {
    CZSprite* sprite = CZSprite::create("colour.png");
    sprite->setBrightness(100);
    engine::GLProgram* effect = sprite->getShaderProgram();
    engine::Texture2D* other = engine::TextureCache::getInstance()->addImage("wide.png");
    // The frame shows a 16 x 16 part of the larger white texture, so the drawn size stays the same
    // and only the texture changes.
    sprite->setDisplayFrame(engine::SpriteFrame::createWithTexture(other, Rect(0, 0, 16, 16)));
    EXPECT_EQ(sprite->getTexture(), other);
    EXPECT_EQ(sprite->getShaderProgram(), effect);
    // White plus half of full scale is clamped to white, so this check shows that the new texture
    // is drawn; the one at the end shows that the brightness still works on a colour that can
    // change.
    EXPECT_TRUE(rgbNear(centreOf(drawn(sprite)), Color4B(255, 255, 255, 255), 2));
    sprite->setTexture(engine::TextureCache::getInstance()->addImage("colour.png"));
    EXPECT_EQ(sprite->getShaderProgram(), effect);
    EXPECT_TRUE(rgbNear(centreOf(drawn(sprite)), Color4B(255, 248, 168, 255), 3));
}

TEST_F(SpriteEffectsTest, ListensForTheForegroundOnlyWhileAnEffectIsOn) {
    engine::NotificationCenter* center = engine::NotificationCenter::getInstance();
    const std::size_t base = center->observerCount();
    CZSprite* sprite = CZSprite::create("wide.png");
    EXPECT_EQ(center->observerCount(), base);
    sprite->setBrightness(10);
    sprite->setContrast(10);
    // Going from brightness straight to contrast replaces one effect with another, so the sprite
    // must neither register twice nor drop out.
    EXPECT_EQ(center->observerCount(), base + 1) << "registered once";
    sprite->setContrast(0);
    EXPECT_EQ(center->observerCount(), base);
    sprite->setGrayed(true);
    EXPECT_EQ(center->observerCount(), base + 1);
    // The pool holds the sprite's only reference, so clearing it destroys the sprite while grey is
    // still on.
    engine::AutoreleasePool::current()->clear();
    EXPECT_EQ(center->observerCount(), base) << "the destructor unregisters";
}

TEST_F(SpriteEffectsTest, CreatorsAndTheirFailures) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage("wide.png");
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(texture, Rect(8, 4, 20, 10));
    // Puts the frame in the shared cache under this name, which the frame name case relies on. The
    // cases made from a frame expect the size of its rectangle, 20 x 10, not that of the texture.
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, "piece.png");
    const struct {
        const char* name;
        std::function<CZSprite*()> make;
        bool made;
        engine::Size size;
    } cases[] = {
        {"plain", [] { return CZSprite::create(); }, true, engine::Size(0, 0)},
        {"file", [] { return CZSprite::create("wide.png"); }, true, engine::Size(256, 128)},
        {"file and rect", [] { return CZSprite::create("wide.png", Rect(0, 0, 30, 20)); }, true,
         engine::Size(30, 20)},
        {"missing file", [] { return CZSprite::create("none.png"); }, false, engine::Size()},
        {"texture", [=] { return CZSprite::createWithTexture(texture); }, true,
         engine::Size(256, 128)},
        {"texture and rect", [=] { return CZSprite::createWithTexture(texture, Rect(1, 1, 5, 6)); },
         true, engine::Size(5, 6)},
        {"no texture", [] { return CZSprite::createWithTexture(nullptr); }, false, engine::Size()},
        {"frame", [=] { return CZSprite::createWithSpriteFrame(frame); }, true,
         engine::Size(20, 10)},
        {"null frame", [] { return CZSprite::createWithSpriteFrame(nullptr); }, false,
         engine::Size()},
        {"frame name", [] { return CZSprite::createWithSpriteFrameName("piece.png"); }, true,
         engine::Size(20, 10)},
        {"unknown frame name", [] { return CZSprite::createWithSpriteFrameName("nope.png"); },
         false, engine::Size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = c.make();
        ASSERT_EQ(sprite != nullptr, c.made);
        // The check above has already settled whether a sprite was due. A creator that is meant to
        // fail returns null, and there is nothing more to read from it.
        if (!sprite) continue;
        EXPECT_EQ(sprite->getContentSize(), c.size);
        EXPECT_EQ(sprite->getShaderType(), sstNone);
        EXPECT_EQ(sprite->getReferenceCount(), 1u) << "autoreleased";
    }
}

// start puts a sprite into its first state, make builds a new action each time, and read fetches
// the one value that the action moves.
struct ToCase {
    const char* name;
    std::function<void(CZSprite*)> start;
    std::function<engine::ActionInterval*()> make;
    std::function<float(CZSprite*)> read;
    float atHalf, atEnd;
};

// The colour values move in whole numbers with the fraction dropped toward zero. From 0 to 25 the
// half is 12.5 and reads 12; from -40 to 25 it is -7.5 and reads -7, where rounding down would
// give -8. Blur keeps its fraction, so half of 2.5 is 1.25.
TEST_F(SpriteEffectsTest, ToActionsMoveInWholeStepsOverFrames) {
    const ToCase cases[] = {
        {"brightness 0 to 25", [](CZSprite*) {}, [] { return CZActionBrightnessTo::create(1, 25); },
         [](CZSprite* s) { return s->getBrightness(); }, 12, 25},
        {"brightness -40 to 25 truncates toward zero", [](CZSprite* s) { s->setBrightness(-40); },
         [] { return CZActionBrightnessTo::create(1, 25); },
         [](CZSprite* s) { return s->getBrightness(); }, -7, 25},
        {"contrast from 10.9 starts at 10", [](CZSprite* s) { s->setContrast(10.9f); },
         [] { return CZActionContrastTo::create(2, 15); },
         [](CZSprite* s) { return s->getContrast(); }, 12, 15},
        {"saturation 0 to -33", [](CZSprite*) {},
         [] { return CZActionSaturationTo::create(1, -33); },
         [](CZSprite* s) { return s->getSaturation(); }, -16, -33},
        {"blur stays a float", [](CZSprite*) {}, [] { return CZActionBlurSizeTo::create(1, 2.5f); },
         [](CZSprite* s) { return s->getBlurSize(); }, 1.25f, 2.5f},
    };
    for (const ToCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = CZSprite::create("wide.png");
        c.start(sprite);
        engine::ActionInterval* action = c.make();
        action->startWithTarget(sprite);
        const float half = action->getDuration() / 2;
        // The first half is taken in two steps, so the action has to add up the time it is given.
        // The duration is asked from the action because the contrast case lasts 2 and the others
        // 1.
        action->step(half / 2);
        action->step(half / 2);
        EXPECT_FLOAT_EQ(c.read(sprite), c.atHalf);
        action->step(half);
        EXPECT_TRUE(action->isDone());
        EXPECT_FLOAT_EQ(c.read(sprite), c.atEnd);

        // A copy runs the same way on another sprite.
        CZSprite* other = CZSprite::create("wide.png");
        c.start(other);
        // The copy is made from an action that has already finished. It must start afresh on
        // another sprite and reach the end in a single step of its full duration.
        auto* copy = static_cast<engine::ActionInterval*>(action->copy());
        EXPECT_FLOAT_EQ(copy->getDuration(), action->getDuration());
        copy->startWithTarget(other);
        copy->step(copy->getDuration());
        EXPECT_FLOAT_EQ(c.read(other), c.atEnd);
    }
}

TEST_F(SpriteEffectsTest, InstantActionsSetTheirValueAndGreyReverses) {
    CZSprite* sprite = CZSprite::create("wide.png");
    // The actions are all created up front and then run in order on one sprite, so each starts
    // from the state the last one left. The reverse of grey comes right after grey on and
    // therefore has something to switch off.
    const struct {
        const char* name;
        engine::ActionInstant* action;
        SpriteShaderType type;
        std::function<float()> read;
        float value;
    } cases[] = {
        {"brightness", CZActionBrightness::create(40), sstBrightness,
         [=] { return sprite->getBrightness(); }, 40},
        {"contrast", CZActionContrast::create(-300), sstContrast,
         [=] { return sprite->getContrast(); }, -100},
        {"saturation", CZActionSaturation::create(12), sstSaturation,
         [=] { return sprite->getSaturation(); }, 12},
        {"blur", CZActionBlurSize::create(1.5f), sstBlur, [=] { return sprite->getBlurSize(); },
         1.5f},
        {"grey", CZActionGray::create(true), sstGray,
         [=] { return sprite->getGrayed() ? 1.f : 0.f; }, 1},
        {"the reverse of grey on is grey off", CZActionGray::create(true)->reverse(), sstNone,
         [=] { return sprite->getGrayed() ? 1.f : 0.f; }, 0},
        {"a copy keeps the value", CZActionBrightness::create(-20)->copy(), sstBrightness,
         [=] { return sprite->getBrightness(); }, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.action->startWithTarget(sprite);
        // An instant action has no duration, so a step of 0 is enough to apply its value and
        // finish it.
        c.action->step(0);
        EXPECT_TRUE(c.action->isDone());
        EXPECT_EQ(sprite->getShaderType(), c.type);
        EXPECT_FLOAT_EQ(c.read(), c.value);
    }

    // A supplied copy gets the value.
    CZActionSaturation* into = CZActionSaturation::create(0);
    // copyInto fills the object it is handed and returns that same object rather than a new one.
    EXPECT_EQ(CZActionSaturation::create(33)->copyInto(into), into);
    EXPECT_FLOAT_EQ(into->getSaturation(), 33);

    // Other node types are left alone.
    engine::Sprite* plain = engine::Sprite::create("wide.png");
    engine::GLProgram* before = plain->getShaderProgram();
    // One instant action and one that runs over time are tried on a plain engine sprite. Both must
    // notice that the target is of another type and leave its program as it was.
    for (engine::FiniteTimeAction* action : std::initializer_list<engine::FiniteTimeAction*>{
             CZActionGray::create(true), CZActionBrightnessTo::create(1, 50)}) {
        action->startWithTarget(plain);
        action->step(1);
    }
    EXPECT_EQ(plain->getShaderProgram(), before);
}

// --- What the effects draw ---

Color4B fromUnit(float r, float g, float b) {
    auto byte = [](float v) {
        // The limits come before the conversion because a byte cannot hold a value out of range:
        // 1.5 * 255 is 382.5, which would wrap round to a dark value instead of full brightness.
        v = std::fmin(1.f, std::fmax(0.f, v));
        return static_cast<uint8_t>(std::lround(v * 255));
    };
    return Color4B(byte(r), byte(g), byte(b), 255);
}

// The colour of kColour through the sprite's own matrix, as the shader must apply it.
Color4B throughMatrix(const CZSprite* sprite, const Color4B& colour) {
    const float* m = sprite->getColorMatrix().m;
    // The fourth input is 1, so the matrix's last column is added in full as the offset.
    const float in[4] = {colour.r / 255.f, colour.g / 255.f, colour.b / 255.f, 1};
    float out[3];
    for (int r = 0; r < 3; ++r) {
        out[r] = 0;
        for (int c = 0; c < 4; ++c) out[r] += m[4 * c + r] * in[c];
    }
    return fromUnit(out[0], out[1], out[2]);
}

TEST_F(SpriteEffectsTest, EffectsDrawWhatTheirMatricesSay) {
    const struct {
        const char* name;
        std::function<void(CZSprite*)> set;
    } cases[] = {
        {"brightness +100", [](CZSprite* s) { s->setBrightness(100); }},
        {"brightness -60", [](CZSprite* s) { s->setBrightness(-60); }},
        {"contrast +100", [](CZSprite* s) { s->setContrast(100); }},
        {"contrast -100", [](CZSprite* s) { s->setContrast(-100); }},
        {"saturation -100", [](CZSprite* s) { s->setSaturation(-100); }},
        {"saturation +100", [](CZSprite* s) { s->setSaturation(100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = CZSprite::create("colour.png");
        c.set(sprite);
        // The expected colour comes from the sprite's own matrix, so this test checks only that
        // the shader applies it. Whether the matrix itself is right is checked element by element
        // in ColourMatricesInStorageOrder.
        Color4B expected = throughMatrix(sprite, kColour);
        EXPECT_TRUE(rgbNear(centreOf(drawn(sprite)), expected, 3));
        // Without this a case whose matrix hardly moves the colour would pass even if the shader
        // did nothing.
        EXPECT_FALSE(rgbNear(expected, kColour, 10)) << "the case must change the colour";
        // Only the call for the effect in force does anything. The other two find their value at 0
        // already and change nothing, so all three can be called whatever the case was.
        sprite->setBrightness(0);
        sprite->setContrast(0);
        sprite->setSaturation(0);
        EXPECT_TRUE(rgbNear(centreOf(drawn(sprite)), kColour, 2)) << "back to no effect";
    }

    // Brightness +100 adds half of full scale to each channel, clamped.
    CZSprite* bright = CZSprite::create("colour.png");
    bright->setBrightness(100);
    EXPECT_TRUE(rgbNear(centreOf(drawn(bright)), Color4B(255, 248, 168, 255), 3));
}

TEST_F(SpriteEffectsTest, GreyIsTheLuminanceOnEveryChannel) {
    CZSprite* sprite = CZSprite::create("colour.png");
    sprite->setGrayed(true);
    Color4B grey = centreOf(drawn(sprite));
    // For (200, 120, 40) this is 59.8 + 70.44 + 4.56 = 134.8. The conversion to a byte drops the
    // fraction, which the tolerance of 2 covers.
    const float luminance = 0.299f * kColour.r + 0.587f * kColour.g + 0.114f * kColour.b;
    EXPECT_TRUE(rgbNear(grey, Color4B(luminance, luminance, luminance, 255), 2));
    sprite->setGrayed(false);
    EXPECT_TRUE(rgbNear(centreOf(drawn(sprite)), kColour, 2));
}

TEST_F(SpriteEffectsTest, BlurSpreadsALineOverItsNeighbours) {
    // A white column at x = 8 on black.
    writePNG("line.png", 16, 16, [](int x, int) {
        return x == 8 ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 255);
    });
    CZSprite* sprite = CZSprite::create("line.png");
    // Row 16 is in the middle of the sprite. The rows above and below hold the same pattern, so
    // blurring up and down does not change the result and only the spread across shows.
    const int y = 16, line = 8 + 8;  // frame columns: the sprite starts at x = 8
    engine::Image sharp = drawn(sprite);
    EXPECT_TRUE(rgbNear(render_test::pixelAt(sharp, line, y), Color4B(255, 255, 255, 255), 2));
    EXPECT_TRUE(rgbNear(render_test::pixelAt(sharp, line + 1, y), Color4B(0, 0, 0, 255), 2));

    sprite->setBlurSize(1);
    engine::Image blurred = drawn(sprite);
    // Weights 1-2-1 across: the line keeps half, each neighbour gets a quarter.
    EXPECT_TRUE(rgbNear(render_test::pixelAt(blurred, line, y), Color4B(128, 128, 128, 255), 3));
    EXPECT_TRUE(rgbNear(render_test::pixelAt(blurred, line - 1, y), Color4B(64, 64, 64, 255), 3));
    EXPECT_TRUE(rgbNear(render_test::pixelAt(blurred, line + 1, y), Color4B(64, 64, 64, 255), 3));
    // A blur of size 1 reaches one texel to each side, so the second neighbour stays black.
    EXPECT_TRUE(rgbNear(render_test::pixelAt(blurred, line + 2, y), Color4B(0, 0, 0, 255), 2));

    sprite->setBlurSize(0);
    engine::Image back = drawn(sprite);
    EXPECT_TRUE(rgbNear(render_test::pixelAt(back, line + 1, y), Color4B(0, 0, 0, 255), 2));
}

// Guards a sprite with an effect drawing with a program of the lost context.
TEST_F(SpriteEffectsTest, EffectsLookTheSameAfterTheContextIsRecreated) {
    const struct {
        const char* name;
        std::function<void(CZSprite*)> set;
    } cases[] = {
        {"brightness", [](CZSprite* s) { s->setBrightness(-50); }},
        {"contrast", [](CZSprite* s) { s->setContrast(80); }},
        {"saturation", [](CZSprite* s) { s->setSaturation(-100); }},
        {"grey", [](CZSprite* s) { s->setGrayed(true); }},
        {"blur", [](CZSprite* s) { s->setBlurSize(1); }},
    };
    // A light column every fourth pixel gives the blur something to spread; on a single flat
    // colour it would not show.
    writePNG("stripes.png", 16, 16, [](int x, int) {
        return x % 4 == 0 ? Color4B(250, 250, 250, 255) : Color4B(200, 120, 40, 255);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = CZSprite::create("stripes.png");
        c.set(sprite);
        engine::Image before = drawn(sprite);
        const SpriteShaderType type = sprite->getShaderType();
        // The matrix is copied here so that it can be compared with the sprite's own after the
        // rebuild.
        const engine::Matrix4 matrix = sprite->getColorMatrix();

        ASSERT_TRUE(engine::EGLView::getSharedView()->recreateContext());
        // The renderer's own GL objects are restored first, and the build counter is read after
        // that, so the one build expected below is the sprite's alone.
        engine::FrameRenderer::reloadGLObjects();
        unsigned long builds = RenderCounters::programBuilds();
        // The sprite hears this because it listens while an effect is on. It builds its program
        // again in the new context but keeps its type and values.
        engine::NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
        EXPECT_EQ(RenderCounters::programBuilds() - builds, 1u) << "the effect's program again";
        EXPECT_EQ(sprite->getShaderType(), type);
        EXPECT_TRUE(sprite->getColorMatrix() == matrix) << "the values in force are kept";

        engine::Image after = drawn(sprite);
        // The sprite covers columns 8 to 23. All of them are compared, since a blur with a wrong
        // step could still match at a single pixel.
        for (int x = 8; x < 24; ++x) {
            EXPECT_TRUE(
                rgbNear(render_test::pixelAt(after, x, 16), render_test::pixelAt(before, x, 16), 1))
                << "column " << x;
        }
        builds = RenderCounters::programBuilds();
        engine::NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
        EXPECT_EQ(RenderCounters::programBuilds(), builds) << "a live program is kept";
        // Destroys this case's sprite so that it no longer listens. Otherwise it would answer the
        // next case's notification too and build its own program, and the count there would not be
        // 1.
        engine::AutoreleasePool::current()->clear();
    }
}

// Guards effects that silently drew nothing in a game without the six shader
// files: the core's own shaders stand in, and every effect shows.
TEST_F(SpriteEffectsTest, WithoutShaderFilesEveryEffectDrawsWithTheBuiltInShaders) {
    // The cache is emptied so that no program built from the files is reused, and the lookups are
    // purged so that the deleted files are not taken to be there still.
    engine::ShaderCache::destroyInstance();
    std::filesystem::remove_all(dir_ / "shader");
    engine::FileUtils::getInstance()->purgeCachedEntries();
    const float luminance = 0.299f * kColour.r + 0.587f * kColour.g + 0.114f * kColour.b;
    const struct {
        const char* name;
        std::function<void(CZSprite*)> set;
        SpriteShaderType type;
    } cases[] = {
        {"grey", [](CZSprite* s) { s->setGrayed(true); }, sstGray},
        {"brightness", [](CZSprite* s) { s->setBrightness(60); }, sstBrightness},
        {"contrast", [](CZSprite* s) { s->setContrast(-80); }, sstContrast},
        {"saturation", [](CZSprite* s) { s->setSaturation(-100); }, sstSaturation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZSprite* sprite = CZSprite::create("colour.png");
        c.set(sprite);
        EXPECT_EQ(sprite->getShaderType(), c.type);
        // An effect that fell back to the plain sprite program would draw the unchanged picture,
        // so the program must be a different one.
        EXPECT_NE(sprite->getShaderProgram(), engine::ShaderCache::getInstance()->programForKey(
                                                  engine::kShaderPositionTextureColor));
        const Color4B seen = centreOf(drawn(sprite));
        if (c.type == sstGray) {
            EXPECT_TRUE(rgbNear(seen, Color4B(luminance, luminance, luminance, 255), 2));
        } else {
            EXPECT_TRUE(rgbNear(seen, throughMatrix(sprite, kColour), 3));
        }
        EXPECT_FALSE(rgbNear(seen, kColour, 10)) << "the effect must show";
    }

    // Blur: the 1-2-1 weights of the built-in program spread a line.
    writePNG("line.png", 16, 16, [](int x, int) {
        return x == 8 ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 255);
    });
    // Blur is tested apart from the list above because colour.png is one flat colour and would
    // look the same blurred.
    CZSprite* blurred = CZSprite::create("line.png");
    blurred->setBlurSize(1);
    EXPECT_EQ(blurred->getShaderType(), sstBlur);
    engine::Image frame = drawn(blurred);
    EXPECT_TRUE(rgbNear(render_test::pixelAt(frame, 16, 16), Color4B(128, 128, 128, 255), 3));
    EXPECT_TRUE(rgbNear(render_test::pixelAt(frame, 17, 16), Color4B(64, 64, 64, 255), 3));
}

// A game's own file wins over the built-in one; one that does not compile is
// named in a warning with the compiler's message, and the effect still shows.
TEST_F(SpriteEffectsTest, AGamesOwnShaderWinsAndABrokenOneIsNamedInAWarning) {
    const float luminance = 0.299f * kColour.r + 0.587f * kColour.g + 0.114f * kColour.b;
    // This is what the built-in grey shader should draw, and so what the broken file must still
    // lead to.
    const Color4B grey(luminance, luminance, luminance, 255);
    const struct {
        const char* name;
        const char* fragment;
        Color4B drawn;
        // The text looked for is the undeclared name from the shader source, which reaches the log
        // only if the compiler's own message is passed on.
        const char* warning;  // null: none
    } cases[] = {
        {"the game's own, all red",
         "varying vec4 v_fragmentColor;\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); "
         "}\n",
         Color4B(255, 0, 0, 255), nullptr},
        {"the game's own, broken", "void main() { gl_FragColor = undeclared_name; }\n", grey,
         "undeclared_name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new cache the second case would get the grey program built in the first one,
        // and its broken file would not be compiled at all.
        engine::ShaderCache::destroyInstance();
        {
            // The inner block closes the stream, so the whole shader is on disk before the sprite
            // reads it.
            std::ofstream out(dir_.path() + "/shader/graysprite.fsh", std::ios::binary);
            out << c.fragment;
        }
        engine::FileUtils::getInstance()->purgeCachedEntries();
        CZSprite* sprite = CZSprite::create("colour.png");
        ::testing::internal::CaptureStderr();
        // The program is built inside this call, so the capture of the error stream has to
        // surround it.
        sprite->setGrayed(true);
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(rgbNear(centreOf(drawn(sprite)), c.drawn, 2));
        if (c.warning) {
            EXPECT_NE(logged.find("the game's shader/graysprite.fsh does not compile"),
                      std::string::npos)
                << logged;
            EXPECT_NE(logged.find(c.warning), std::string::npos) << "the compiler's message";
        } else {
            // A shader that compiles must not be reported, so the log of that case may not mention
            // the sprite class.
            EXPECT_EQ(logged.find("CZSprite"), std::string::npos) << logged;
        }
    }
}

}  // namespace
