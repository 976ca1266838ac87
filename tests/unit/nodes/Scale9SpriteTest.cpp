// CZScale9Sprite: the piece table, the rebuild, the layout after size and inset
// changes, and what it draws: corners at their size and effects in one call.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "SpriteTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine_render/RenderTestSupport.h"
#include "nodes/CZScale9Sprite.h"

using engine::Color4B;
using engine::Point;
using engine::Rect;
using engine::Size;
using sprite_test::rgbNear;

namespace {

using Tag = CZScale9Sprite::PieceTag;

// Gives each test two images: a white 90 x 60 panel whose thirds are an even 30 x 20, and a 12 x
// 12 one with a different colour in each corner, so that a misplaced piece can be told from the
// right one.
class Scale9SpriteTest : public sprite_test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        writeSolidPNG("panel.png", 90, 60, Color4B(255, 255, 255, 255));
        // 12 x 12: 4 x 4 corners red (top left), green (top right), blue (bottom
        // left) and yellow (bottom right) around white.
        writePNG("corners.png", 12, 12, [](int x, int y) {
            // Image coordinates, with y counted down from the top. In a drawn frame y goes up, so
            // the red corner appears at the high rows.
            const bool left = x < 4, right = x >= 8, top = y < 4, bottom = y >= 8;
            if (left && top) return kRed;
            if (right && top) return kGreen;
            if (left && bottom) return kBlue;
            if (right && bottom) return kYellow;
            return kWhite;
        });
    }
    // Null when there is no image, or no such piece. Look a piece up again after changing insets
    // or frame, because the pieces are rebuilt and an old pointer may no longer be valid.
    static CZSprite* piece(CZScale9Sprite* node, Tag tag) {
        engine::SpriteBatchNode* batch = node->getScale9Image();
        return batch ? dynamic_cast<CZSprite*>(batch->getChildByTag(tag)) : nullptr;
    }

    // Static, so that the lambda in SetUp can return them without capturing anything.
    static inline const Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
        kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};
};

// The centre is at z-order 0, the edges at 1 and the corners at 2. Among equals the order of
// adding decides, so the table also fixes the order in which the pieces are added.
TEST_F(Scale9SpriteTest, PiecesJoinTheBatchWithTheirZOrderAndTagInOrder) {
    CZScale9Sprite* node = CZScale9Sprite::create("panel.png");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getScale9Image(), nullptr);
    EXPECT_EQ(node->getScale9Image()->getParent(), node);
    const struct {
        Tag tag;
        int zOrder;
        // In image space with y downwards: columns start at 0, 30 and 60, rows at 0, 20 and 40.
        Rect textureRect;
    } expected[] = {
        // Children sort by z-order, then by arrival.
        {Tag::kTagCentre, 0, Rect(30, 20, 30, 20)},
        {Tag::kTagTop, 1, Rect(30, 0, 30, 20)},
        {Tag::kTagBottom, 1, Rect(30, 40, 30, 20)},
        {Tag::kTagLeft, 1, Rect(0, 20, 30, 20)},
        {Tag::kTagRight, 1, Rect(60, 20, 30, 20)},
        {Tag::kTagTopLeft, 2, Rect(0, 0, 30, 20)},
        {Tag::kTagTopRight, 2, Rect(60, 0, 30, 20)},
        {Tag::kTagBottomLeft, 2, Rect(0, 40, 30, 20)},
        {Tag::kTagBottomRight, 2, Rect(60, 40, 30, 20)},
    };
    const auto& children = node->getScale9Image()->getChildren();
    ASSERT_EQ(children.size(), 9u);
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "child " << i);
        auto* sprite = dynamic_cast<CZSprite*>(children[i]);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTag(), expected[i].tag);
        EXPECT_EQ(sprite->getZOrder(), expected[i].zOrder);
        EXPECT_EQ(sprite->getTextureRect(), expected[i].textureRect);
        EXPECT_EQ(sprite->getContentSize(), Size(30, 20)) << "the default thirds";
    }
    // Original, preferred and content size agree until a size is set.
    EXPECT_EQ(node->getOriginalSize(), Size(90, 60));
    EXPECT_EQ(node->getPreferredSize(), Size(90, 60));
    EXPECT_EQ(node->getContentSize(), Size(90, 60));
    EXPECT_EQ(node->getAnchorPoint(), Point(0.5f, 0.5f));
}

// One change to a fresh 90 x 60 panel and the layout expected after the next visit. The corners
// keep their size, and the centre is scaled by what remains: (content - both caps) / centre size.
struct LayoutCase {
    const char* name;
    std::function<void(CZScale9Sprite*)> change;
    Size contentSize;
    Rect capInsets;  // as stored
    // For 200 x 100 with the default thirds this is (200 - 60) / 30 across and (100 - 40) / 20 = 3
    // up. The top-right piece then starts at 30 + 140 = 170 and 20 + 60 = 80.
    Point centreScale;
    Point topRight;  // position of the top-right piece
    Size corner;     // content size of the bottom-left piece
};

TEST_F(Scale9SpriteTest, LayoutAfterSizeAndInsetChanges) {
    const LayoutCase cases[] = {
        {"as made", [](CZScale9Sprite*) {}, Size(90, 60), Rect(), Point(1, 1), Point(60, 40),
         Size(30, 20)},
        {"preferred 200 x 100", [](CZScale9Sprite* n) { n->setPreferredSize(Size(200, 100)); },
         Size(200, 100), Rect(), Point(140.f / 30, 60.f / 20), Point(170, 80), Size(30, 20)},
        {"several sizes in a frame: the last counts",
         [](CZScale9Sprite* n) {
             // Both calls come before one visit, so only the second matters: (120 - 60) / 30 = 2
             // and (80 - 40) / 20 = 2.
             n->setContentSize(Size(300, 300));
             n->setContentSize(Size(120, 80));
         },
         Size(120, 80), Rect(), Point(2, 2), Point(90, 60), Size(30, 20)},
        {"left inset 10 alone", [](CZScale9Sprite* n) { n->setInsetLeft(10); }, Size(90, 60),
         Rect(10, 0, 80, 60), Point(1, 1), Point(90, 60), Size(10, 0)},
        {"single insets back to 0 give the thirds",
         [](CZScale9Sprite* n) {
             // With all four insets back at 0 the stored rectangle is empty, and an empty one
             // stands for the thirds, so the corner is 30 x 20 again.
             n->setInsetLeft(10);
             n->setInsetLeft(0);
         },
         Size(90, 60), Rect(), Point(1, 1), Point(60, 40), Size(30, 20)},
        {"cap insets keep the content size",
         [](CZScale9Sprite* n) {
             // The size is set first, so that rebuilding the pieces for the new insets would be
             // caught if it went back to 90 x 60. Caps of 10 on each side leave 130 x 70 for a
             // centre of 70 x 40.
             n->setPreferredSize(Size(150, 90));
             n->setCapInsets(Rect(10, 10, 70, 40));
         },
         Size(150, 90), Rect(10, 10, 70, 40), Point(130.f / 70, 70.f / 40), Point(140, 80),
         Size(10, 10)},
        // Guards a division by a centre of no width: hidden, nothing NaN.
        {"insets that take the whole width",
         [](CZScale9Sprite* n) {
             // Left and right caps of 45 use up all 90 pixels of the image. The centre's
             // horizontal scale becomes 0 instead of 30 / 0, and the right column starts directly
             // after the left one, at 45.
             n->setCapInsets(Rect(45, 20, 0, 20));
             n->setPreferredSize(Size(120, 60));
         },
         Size(120, 60), Rect(45, 20, 0, 20), Point(0, 1), Point(45, 40), Size(45, 20)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZScale9Sprite* node = CZScale9Sprite::create("panel.png");
        // Laid out once before the change, so the case tests a node that already has a layout and
        // not just a first one.
        node->visit();
        c.change(node);
        node->visit();
        EXPECT_EQ(node->getContentSize(), c.contentSize);
        EXPECT_EQ(node->getCapInsets(), c.capInsets);
        // Fetched after the change, since new insets replace the pieces.
        CZSprite* centre = piece(node, Tag::kTagCentre);
        ASSERT_NE(centre, nullptr);
        EXPECT_FLOAT_EQ(centre->getScaleX(), c.centreScale.x);
        EXPECT_FLOAT_EQ(centre->getScaleY(), c.centreScale.y);
        EXPECT_EQ(piece(node, Tag::kTagTopRight)->getPosition(), c.topRight);
        EXPECT_EQ(piece(node, Tag::kTagBottomLeft)->getPosition(), Point(0, 0));
        EXPECT_EQ(piece(node, Tag::kTagBottomLeft)->getContentSize(), c.corner);
        // Tags run from 0 to 8, one for each of the nine pieces.
        for (int tag = 0; tag <= 8; ++tag) {
            CZSprite* p = piece(node, static_cast<Tag>(tag));
            EXPECT_TRUE(std::isfinite(p->getScaleX()) && std::isfinite(p->getScaleY()) &&
                        std::isfinite(p->getPosition().x) && std::isfinite(p->getPosition().y))
                << "piece " << tag;
            // Anchored at the bottom left, so each piece's position is its lower left corner and
            // can be added up from the caps.
            EXPECT_EQ(p->getAnchorPoint(), Point(0, 0));
        }
    }
}

// Setting a size does not move the pieces; the next visit does. Code that reads a piece's position
// right after a size change still sees the old layout.
TEST_F(Scale9SpriteTest, LayoutWaitsForTheNextVisit) {
    CZScale9Sprite* node = CZScale9Sprite::create("panel.png");
    node->visit();
    node->setPreferredSize(Size(200, 100));
    EXPECT_EQ(piece(node, Tag::kTagTopRight)->getPosition(), Point(60, 40)) << "not yet";
    node->visit();
    EXPECT_EQ(piece(node, Tag::kTagTopRight)->getPosition(), Point(170, 80));
}

TEST_F(Scale9SpriteTest, RebuildKeepsOpacityAndColourButDropsEffects) {
    CZScale9Sprite* node = CZScale9Sprite::create("panel.png");
    node->setOpacity(100);
    node->setColor(engine::Color3B(10, 20, 30));
    node->setBrightness(40);
    EXPECT_EQ(node->getShaderType(), sstBrightness);
    // The node passes its brightness on to each piece.
    for (int tag = 0; tag <= 8; ++tag) {
        EXPECT_FLOAT_EQ(piece(node, static_cast<Tag>(tag))->getBrightness(), 40) << tag;
    }
    // New insets build new pieces. Opacity and colour are carried over to them, but the effect is
    // not, so a caller who wants it must set it again afterwards.
    node->setCapInsets(Rect(5, 5, 80, 50));
    EXPECT_EQ(node->getOpacity(), 100);
    for (int tag = 0; tag <= 8; ++tag) {
        CZSprite* p = piece(node, static_cast<Tag>(tag));
        EXPECT_EQ(p->getOpacity(), 100) << tag;
        EXPECT_EQ(p->getColor(), engine::Color3B(10, 20, 30)) << tag;
        EXPECT_EQ(p->getShaderType(), sstNone) << tag;
    }
    // The node's own getter agrees with the new pieces and does not report the lost 40.
    EXPECT_EQ(node->getBrightness(), 0);
}

TEST_F(Scale9SpriteTest, SpriteFramesRotatedOrNot) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage("panel.png");
    // Shown 30 x 60, stored a quarter turn round in a 60 x 30 region at (10, 5).
    engine::SpriteFrame* rotated = engine::SpriteFrame::createWithTexture(
        texture, Rect(10, 5, 30, 60), true, Point(), Size(30, 60));
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(rotated, "turned.png");
    CZScale9Sprite* node = CZScale9Sprite::createWithSpriteFrameName("turned.png");
    ASSERT_NE(node, nullptr);
    // Insets are given for the image as shown, 30 x 60: left and right caps of 5, top and bottom
    // caps of 10, and a centre of 20 x 40.
    node->setCapInsets(Rect(5, 10, 20, 40));
    EXPECT_EQ(node->getContentSize(), Size(30, 60));
    const struct {
        Tag tag;
        Rect piece;  // (x, y, w, h) in image space
    } pieces[] = {
        {Tag::kTagTopLeft, Rect(0, 0, 5, 10)},
        {Tag::kTagCentre, Rect(5, 10, 20, 40)},
        {Tag::kTagBottomRight, Rect(25, 50, 5, 10)},
    };
    for (const auto& p : pieces) {
        SCOPED_TRACE(::testing::Message() << "piece " << p.tag);
        CZSprite* sprite = piece(node, p.tag);
        EXPECT_TRUE(sprite->isTextureRectRotated()) << "still rotated after new insets";
        // Origin (rect.x + h - py - ph, rect.y + px), the size as shown.
        EXPECT_EQ(sprite->getTextureRect(),
                  Rect(10 + 60 - p.piece.origin.y - p.piece.size.height, 5 + p.piece.origin.x,
                       p.piece.size.width, p.piece.size.height));
    }

    // Single insets of a rotated image.
    node->setInsetLeft(3);
    EXPECT_EQ(node->getCapInsets(), Rect(0, 3, 27, 60));

    // A plain frame resets the size and the single insets.
    engine::SpriteFrame* plain =
        engine::SpriteFrame::createWithTexture(texture, Rect(0, 0, 45, 30));
    // A size far from either frame's, so the check below shows that the new frame resets it.
    node->setPreferredSize(Size(300, 300));
    node->setSpriteFrame(plain);
    EXPECT_EQ(node->getContentSize(), Size(45, 30));
    EXPECT_EQ(node->getInsetLeft(), 0);
    EXPECT_FALSE(piece(node, Tag::kTagCentre)->isTextureRectRotated());
    // Thirds of 45 x 30, which also shows that the insets of the rotated frame are gone.
    EXPECT_EQ(piece(node, Tag::kTagCentre)->getTextureRect(), Rect(15, 10, 15, 10));
}

// A file that cannot be loaded still gives a usable node, without a batch. Opacity is kept on the
// node, while brightness and grey have no pieces to act on and read back as unset.
TEST_F(Scale9SpriteTest, WithoutAnImageOnlyValuesAreStored) {
    const struct {
        const char* name;
        std::function<CZScale9Sprite*()> make;
    } cases[] = {
        {"init", [] { return CZScale9Sprite::create(); }},
        {"a file that cannot be loaded", [] { return CZScale9Sprite::create("none.png"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZScale9Sprite* node = c.make();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getScale9Image(), nullptr);
        node->setOpacity(7);
        node->setBrightness(50);
        node->setGrayed(true);
        node->setPreferredSize(Size(10, 10));
        // Visiting must also work when there is nothing to lay out or draw.
        node->visit();
        EXPECT_EQ(node->getOpacity(), 7);
        EXPECT_EQ(node->getBrightness(), 0);
        EXPECT_FALSE(node->getGrayed());
        EXPECT_EQ(node->getShaderType(), sstNone);
    }
    // The creators from a sprite frame differ: an unknown name or a null frame gives null instead
    // of an empty node.
    EXPECT_EQ(CZScale9Sprite::createWithSpriteFrameName("nope.png"), nullptr);
    EXPECT_EQ(CZScale9Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(Scale9SpriteTest, ResizableCopyHasItsOwnPiecesAndLeavesTheOriginalWhole) {
    // The rectangle picks a 60 x 30 part of the file, and that part, not the whole panel, counts
    // as the original size.
    CZScale9Sprite* node = CZScale9Sprite::create("panel.png", Rect(0, 0, 60, 30));
    CZScale9Sprite* copy = node->resizableSpriteWithCapInsets(Rect(10, 10, 40, 10));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOriginalSize(), Size(60, 30));
    EXPECT_EQ(copy->getCapInsets(), Rect(10, 10, 40, 10));
    // The texture is shared between the two nodes, but the batches are not.
    EXPECT_EQ(copy->getScale9Image()->getTexture(), node->getScale9Image()->getTexture());
    // Nine on both sides shows that copying did not move pieces out of the original.
    EXPECT_EQ(node->getScale9Image()->getChildrenCount(), 9u);
    EXPECT_EQ(copy->getScale9Image()->getChildrenCount(), 9u);
}

// --- Drawn ---

class Scale9DrawTest : public Scale9SpriteTest {
protected:
    // corners.png stretched to 40 x 30 with 4-pixel caps, bottom left at (10, 10).
    CZScale9Sprite* stretched() {
        // The empty rectangle takes the whole image. Insets of 4 in 12 x 12 leave 4 pixels for
        // each cap, exactly the coloured corners.
        CZScale9Sprite* node = CZScale9Sprite::create("corners.png", Rect(), Rect(4, 4, 4, 4));
        node->setAnchorPoint(Point(0, 0));
        node->setPosition(Point(10, 10));
        // Covers columns 10 to 49 and rows 10 to 39 of the frame. The centre is scaled by (40 - 8)
        // / 4 = 8 and (30 - 8) / 4 = 5.5.
        node->setPreferredSize(Size(40, 30));
        return node;
    }
    engine::Image drawn(CZScale9Sprite* node, unsigned long* calls) {
        render_test::beginFrame();
        // The counter is a running total, so the node's share is a difference. It is read after
        // beginFrame, which keeps any calls made there out of the result.
        unsigned long before = engine::RenderCounters::drawCalls();
        node->visit();
        *calls = engine::RenderCounters::drawCalls() - before;
        return render_test::readFrame();
    }
    static Color4B at(const engine::Image& frame, int x, int y) {
        return render_test::pixelAt(frame, x, y);
    }
};

TEST_F(Scale9DrawTest, StretchedCornersKeepTheirSize) {
    // Each corner must stay 4 x 4: blue in columns 10 to 13, yellow in 46 to 49. Across, a centre
    // texel is 8 pixels wide, so blending reaches about 4 pixels past a corner, and the probes at
    // 19 and 40 lie beyond that.
    CZScale9Sprite* node = stretched();
    unsigned long calls = 0;
    engine::Image frame = drawn(node, &calls);
    EXPECT_EQ(calls, 1u) << "one batch call";
    // The stretched pieces blend with the corners' texels for half a texel of
    // theirs (linear filtering); the probes beside the corners stay clear of it.
    const struct {
        const char* name;
        int x, y;
        Color4B colour;
    } probes[] = {
        {"bottom-left corner, outer", 10, 10, kBlue},
        {"bottom-left corner, inner", 13, 13, kBlue},
        {"beside it", 19, 11, kWhite},
        {"above it", 11, 19, kWhite},
        {"bottom-right corner, inner", 46, 13, kYellow},
        {"bottom-right corner, outer", 49, 10, kYellow},
        {"beside it", 40, 11, kWhite},
        {"top-left corner, inner", 13, 36, kRed},
        {"top-left corner, outer", 10, 39, kRed},
        {"below it", 11, 30, kWhite},
        {"top-right corner", 49, 39, kGreen},
        {"top-right, inner", 46, 36, kGreen},
        {"the middle", 30, 25, kWhite},
        {"outside", 51, 25, kBlack},
        {"outside, above", 30, 41, kBlack},
    };
    for (const auto& p : probes) {
        EXPECT_TRUE(rgbNear(at(frame, p.x, p.y), p.colour, 2))
            << p.name << " (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(Scale9DrawTest, EffectsShowOnEveryPieceInOneCall) {
    const struct {
        const char* name;
        std::function<void(CZScale9Sprite*)> set;
        // Brightness -100 takes 255 down to 128 and leaves 0 at 0. Grey turns pure blue into 0.114
        // * 255, about 29, in all three channels, while white stays white.
        Color4B corner, middle;  // bottom-left (blue) and the white middle
    } cases[] = {
        {"no effect", [](CZScale9Sprite*) {}, kBlue, kWhite},
        {"brightness -100", [](CZScale9Sprite* n) { n->setBrightness(-100); },
         Color4B(0, 0, 128, 255), Color4B(128, 128, 128, 255)},
        {"grey", [](CZScale9Sprite* n) { n->setGrayed(true); }, Color4B(29, 29, 29, 255), kWhite},
        {"back to none",
         [](CZScale9Sprite* n) {
             // Switched on and off before drawing, so the result must match the case without an
             // effect.
             n->setGrayed(true);
             n->setGrayed(false);
         },
         kBlue, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case, so no effect carries over from the one before.
        CZScale9Sprite* node = stretched();
        c.set(node);
        unsigned long calls = 0;
        engine::Image frame = drawn(node, &calls);
        EXPECT_EQ(calls, 1u) << "the nine quads in one call";
        // (12, 12) lies inside the blue corner and (30, 25) in the stretched centre, so a corner
        // and the middle are both checked.
        EXPECT_TRUE(rgbNear(at(frame, 12, 12), c.corner, 3));
        EXPECT_TRUE(rgbNear(at(frame, 30, 25), c.middle, 3));
        // Frees this case's node, which must not be used from here on.
        engine::AutoreleasePool::current()->clear();
    }
}

// Pieces that differ cannot share one program: the batch keeps its own.
TEST_F(Scale9DrawTest, PiecesWithDifferentEffectsDrawWithTheBatchProgram) {
    CZScale9Sprite* node = stretched();
    // Set on one piece directly, not through the node, so the nine no longer agree.
    piece(node, Tag::kTagCentre)->setBrightness(-100);
    unsigned long calls = 0;
    engine::Image frame = drawn(node, &calls);
    EXPECT_EQ(calls, 1u);
    // The centre stays white: its own effect is not drawn while the pieces differ, and the batch
    // still needs only one call.
    EXPECT_TRUE(rgbNear(at(frame, 30, 25), kWhite, 2));
    EXPECT_TRUE(rgbNear(at(frame, 12, 12), kBlue, 2));
}

}  // namespace
