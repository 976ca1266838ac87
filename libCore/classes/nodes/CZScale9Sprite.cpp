/*
 * Builds a resizable image from nine sprites cut out of one texture. The factories go through the
 * init variants to initWithBatchNode(), and updateWithBatchNode() does the cutting: it drops the
 * old pieces, resolves the rect and the insets, and fills the batch anew. New insets or a new
 * frame run that rebuild again, while a size change only sets m_positionsAreDirty, after which
 * visit() calls updatePositions() before drawing. The node holds its own references to the batch
 * and the pieces, beside those of the node tree. Opacity, colour and effects reach the pieces by
 * walking the batch's children.
 */
#include "nodes/CZScale9Sprite.h"

#include <cstdio>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

using engine::Point;
using engine::Rect;
using engine::Size;

namespace {

// Matches the nine pieces that updateWithBatchNode() adds, so the batch is made with room for them
// all.
constexpr unsigned int kBatchCapacity = 9;

// Runs the given initialiser on a new node. A node that fails is deleted here, as nothing else
// holds it yet, and the factory returns null.
template <class Init>
CZScale9Sprite* made(Init init) {
    auto* node = new CZScale9Sprite();
    if (!init(node)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// An exact comparison: a rect of zeros means "not given", and updateWithBatchNode() replaces it
// with the whole texture or with the thirds.
bool isZero(const Rect& r) {
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

// Retained by the caller's field.
CZSprite* makePiece(engine::Texture2D* texture, const Rect& rect, bool rotated) {
    auto* piece = new CZSprite();
    piece->initWithTexture(texture, rect, rotated);
    return piece;
}

// Clearing the field makes a second call do nothing and lets updatePositions() see that the piece
// is gone.
void releaseField(CZSprite*& piece) {
    if (piece) piece->release();
    piece = nullptr;
}

}  // namespace

CZScale9Sprite* CZScale9Sprite::create() {
    return made([](CZScale9Sprite* n) { return n->init(); });
}

CZScale9Sprite* CZScale9Sprite::create(const char* file, const Rect& rect, const Rect& capInsets) {
    return made([&](CZScale9Sprite* n) { return n->initWithFile(file, rect, capInsets); });
}

CZScale9Sprite* CZScale9Sprite::create(const char* file, const Rect& rect) {
    return made([&](CZScale9Sprite* n) { return n->initWithFile(file, rect); });
}

CZScale9Sprite* CZScale9Sprite::create(const Rect& capInsets, const char* file) {
    return made([&](CZScale9Sprite* n) { return n->initWithFile(capInsets, file); });
}

CZScale9Sprite* CZScale9Sprite::create(const char* file) {
    return made([&](CZScale9Sprite* n) { return n->initWithFile(file); });
}

CZScale9Sprite* CZScale9Sprite::createWithSpriteFrame(engine::SpriteFrame* frame,
                                                      const Rect& capInsets) {
    return made([&](CZScale9Sprite* n) { return n->initWithSpriteFrame(frame, capInsets); });
}

CZScale9Sprite* CZScale9Sprite::createWithSpriteFrame(engine::SpriteFrame* frame) {
    return made([&](CZScale9Sprite* n) { return n->initWithSpriteFrame(frame); });
}

CZScale9Sprite* CZScale9Sprite::createWithSpriteFrameName(const char* name, const Rect& capInsets) {
    return made([&](CZScale9Sprite* n) { return n->initWithSpriteFrameName(name, capInsets); });
}

CZScale9Sprite* CZScale9Sprite::createWithSpriteFrameName(const char* name) {
    QEV_ASSERT(name != nullptr, "spriteFrameName must be non-NULL");
    CZScale9Sprite* node =
        made([&](CZScale9Sprite* n) { return n->initWithSpriteFrameName(name); });
    if (!node) engine::log("Could not allocate CZScale9Sprite()");
    return node;
}

CZScale9Sprite* CZScale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) {
    engine::SpriteBatchNode* batch = m_scale9Image
                                         ? engine::SpriteBatchNode::createWithTexture(
                                               m_scale9Image->getTexture(), kBatchCapacity)
                                         : nullptr;
    return made(
        [&](CZScale9Sprite* n) { return n->initWithBatchNode(batch, m_spriteRect, capInsets); });
}

CZScale9Sprite::~CZScale9Sprite() {
    // Drops only the references held by the fields; the ones the batch took in addChild() are
    // separate.
    releasePieces();
    if (m_scale9Image) m_scale9Image->release();
}

void CZScale9Sprite::releasePieces() {
    for (CZSprite** piece : {&m_topLeft, &m_top, &m_topRight, &m_left, &m_centre, &m_right,
                             &m_bottomLeft, &m_bottom, &m_bottomRight}) {
        releaseField(*piece);
    }
}

bool CZScale9Sprite::init() {
    return initWithBatchNode(nullptr, Rect(), Rect());
}

bool CZScale9Sprite::initWithBatchNode(engine::SpriteBatchNode* batch, const Rect& rect,
                                       bool rotated, const Rect& capInsets) {
    if (!NodeRGBA::init()) return false;
    // Without a batch the node keeps the anchor its base class gave it; only a node with an image
    // is anchored at its centre.
    if (batch) {
        updateWithBatchNode(batch, rect, rotated, capInsets);
        setAnchorPoint(Point(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool CZScale9Sprite::initWithBatchNode(engine::SpriteBatchNode* batch, const Rect& rect,
                                       const Rect& capInsets) {
    return initWithBatchNode(batch, rect, false, capInsets);
}

bool CZScale9Sprite::initWithFile(const char* file, const Rect& rect, const Rect& capInsets) {
    QEV_ASSERT(file != nullptr, "Invalid file for sprite");
    // When the assertion does not stop the program, a null file takes the same path as an image
    // that cannot be loaded: a null batch.
    engine::SpriteBatchNode* batch =
        file ? engine::SpriteBatchNode::create(file, kBatchCapacity) : nullptr;
    return initWithBatchNode(batch, rect, capInsets);
}

bool CZScale9Sprite::initWithFile(const char* file, const Rect& rect) {
    QEV_ASSERT(file != nullptr, "Invalid file for sprite");
    return initWithFile(file, rect, Rect());
}

bool CZScale9Sprite::initWithFile(const Rect& capInsets, const char* file) {
    return initWithFile(file, Rect(), capInsets);
}

bool CZScale9Sprite::initWithFile(const char* file) {
    // The zero rect selects the whole texture, and the zero insets added by the next overload
    // select the thirds.
    return initWithFile(file, Rect());
}

bool CZScale9Sprite::initWithSpriteFrame(engine::SpriteFrame* frame, const Rect& capInsets) {
    // A missing frame fails the initialiser, while a frame without a texture is reported and still
    // gives a node, one with no pieces.
    if (!frame) return false;
    engine::Texture2D* texture = frame->getTexture();
    QEV_ASSERT(texture != nullptr, "CZScale9Sprite: the sprite frame has no texture");
    engine::SpriteBatchNode* batch =
        texture ? engine::SpriteBatchNode::createWithTexture(texture, kBatchCapacity) : nullptr;
    QEV_ASSERT(batch != nullptr,
               "CZScale9Sprite: no sprite batch could be made of the frame's texture");
    // The frame's rect keeps its upright width and height even when the image is stored turned;
    // the rotated flag tells updateWithBatchNode() to convert the positions.
    return initWithBatchNode(batch, frame->getRect(), frame->isRotated(), capInsets);
}

bool CZScale9Sprite::initWithSpriteFrame(engine::SpriteFrame* frame) {
    QEV_ASSERT(frame != nullptr, "Invalid spriteFrame for sprite");
    if (!frame) return false;
    return initWithSpriteFrame(frame, Rect());
}

bool CZScale9Sprite::initWithSpriteFrameName(const char* name, const Rect& capInsets) {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    QEV_ASSERT(cache != nullptr, "CZScale9Sprite: there is no sprite-frame cache");
    // A null name and a missing cache both end as a null frame, so one report below covers them
    // and a name that is not found.
    engine::SpriteFrame* frame = name && cache ? cache->spriteFrameByName(name) : nullptr;
    if (!frame) {
        char message[256];
        // snprintf() cuts a long name to fit the buffer and still ends it with a zero.
        std::snprintf(message, sizeof message,
                      "CZScale9Sprite: the sprite-frame cache has no frame %s",
                      name ? name : "(null)");
        QEV_ASSERT(false, message);
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool CZScale9Sprite::initWithSpriteFrameName(const char* name) {
    return initWithSpriteFrameName(name, Rect());
}

bool CZScale9Sprite::updateWithBatchNode(engine::SpriteBatchNode* batch, const Rect& rect,
                                         bool rotated, const Rect& capInsets) {
    // Copied now so that the same values can be pushed to the new pieces at the end through
    // setOpacity() and setColor().
    const uint8_t opacity = m_opacity;
    const engine::Color3B color = m_color;

    // This detaches the batch and also any child a caller has added to the node. The batch
    // survives because m_scale9Image holds its own reference.
    removeAllChildrenWithCleanup(true);
    releasePieces();
    // setCapInsets() passes the current batch back in, and then the reference count must not
    // change. A different batch is retained before the old one is released.
    if (batch != m_scale9Image) {
        if (batch) batch->retain();
        if (m_scale9Image) m_scale9Image->release();
        m_scale9Image = batch;
    }
    // With no batch the node is left without pieces; the stored rect, insets and sizes keep their
    // earlier values.
    if (!m_scale9Image) return true;
    // A reused batch still holds the previous nine pieces, which would otherwise be drawn together
    // with the new ones. A batch passed in by a caller is emptied as well.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    // Keeps the insets as they were given, zeros included, for getCapInsets(); m_capInsetsInternal
    // holds the ones used for cutting.
    m_capInsets = capInsets;
    m_spriteFrameRotated = rotated;
    engine::Texture2D* texture = m_scale9Image->getTexture();
    // A copy, because rect may refer to m_spriteRect itself, which is assigned below.
    Rect image = rect;
    if (isZero(image)) image = Rect(Point(), texture->getContentSize());
    m_spriteRect = image;
    m_originalSize = m_preferredSize = image.size;
    const float w = image.size.width, h = image.size.height;
    m_capInsetsInternal = capInsets;
    // An image of 90 x 60 without insets gets Rect(30, 20, 30, 20), that is, nine pieces of 30 x
    // 20.
    if (isZero(m_capInsetsInternal)) m_capInsetsInternal = Rect(w / 3, h / 3, w / 3, h / 3);

    const Rect& insets = m_capInsetsInternal;
    // The insets rect is the centre piece, and the right and bottom strips are what remains. For a
    // 100 x 60 image and insets (20, 10, 50, 30) the columns are 20, 50 and 30 wide and the rows
    // 10, 30 and 20 high. The insets must lie within the image, or rw or bh becomes negative.
    const float lw = insets.origin.x, cw = insets.size.width, rw = w - (lw + cw);
    const float th = insets.origin.y, ch = insets.size.height, bh = h - (th + ch);
    // Ties one slice of the image to the field that owns its sprite and to its place in the batch.
    struct Piece {
        CZSprite** field;
        Rect rect;  // in image space, y down from the top-left corner
        int zOrder;
        int tag;
    };
    // In the order the pieces join the batch.
    const Piece pieces[] = {
        {&m_centre, Rect(lw, th, cw, ch), 0, kTagCentre},
        {&m_top, Rect(lw, 0, cw, th), 1, kTagTop},
        {&m_bottom, Rect(lw, th + ch, cw, bh), 1, kTagBottom},
        {&m_left, Rect(0, th, lw, ch), 1, kTagLeft},
        {&m_right, Rect(lw + cw, th, rw, ch), 1, kTagRight},
        {&m_topLeft, Rect(0, 0, lw, th), 2, kTagTopLeft},
        {&m_topRight, Rect(lw + cw, 0, rw, th), 2, kTagTopRight},
        {&m_bottomLeft, Rect(0, th + ch, lw, bh), 2, kTagBottomLeft},
        {&m_bottomRight, Rect(lw + cw, th + ch, rw, bh), 2, kTagBottomRight},
    };
    for (const Piece& p : pieces) {
        Rect inTexture = p.rect;
        // The stored region is h wide and w tall here. With the image at (200, 100), 100 x 60 in
        // size, the top-left piece of 20 x 10 starts at x = 200 + 60 - 0 - 10 = 250 and y = 100.
        // The piece's size stays upright, and makePiece() gets the flag for the turn.
        if (rotated) {
            // A quarter turn about the image's corner: the piece's top-left lands
            // at the right of the stored region, its width running down.
            inTexture.origin = Point(image.origin.x + h - p.rect.origin.y - p.rect.size.height,
                                     image.origin.y + p.rect.origin.x);
        } else {
            // Stored upright, a piece is only shifted by the image's corner in the texture.
            inTexture.origin =
                Point(image.origin.x + p.rect.origin.x, image.origin.y + p.rect.origin.y);
        }
        *p.field = makePiece(texture, inTexture, rotated);
        // The batch takes a reference of its own, so each piece is held twice: by its field and by
        // the batch.
        m_scale9Image->addChild(*p.field, p.zOrder, p.tag);
    }

    // Each rebuild returns the node to the image's own size and marks the layout as dirty. A
    // caller that wants another size has to set it again afterwards, as setCapInsets() does.
    setContentSize(image.size);
    addChild(m_scale9Image);
    // Skipped on the first build. Later builds go through the setters because these walk the batch
    // and so reach the sprites just made.
    if (m_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

void CZScale9Sprite::setContentSize(const Size& size) {
    NodeRGBA::setContentSize(size);
    m_positionsAreDirty = true;
}

// setContentSize() alone leaves m_preferredSize untouched; this sets both.
void CZScale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    m_preferredSize = size;
}

void CZScale9Sprite::visit() {
    // The layout has to come before the base class visits the children, or the batch would be
    // drawn with the old positions and scales.
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    NodeRGBA::visit();
}

// Gives the corners their natural size and shares the rest out to the middle. For a 90 x 90 image
// cut in thirds and a node of 200 x 120, 140 x 60 is left for the 30 x 30 centre: hScale is about
// 4.67 and vScale 2, the right column starts at x = 170 and the top row at y = 90.
void CZScale9Sprite::updatePositions() {
    // A node without an image has none of the pieces, so there is nothing to lay out.
    if (!m_topLeft || !m_topRight || !m_bottomRight || !m_bottomLeft || !m_centre) return;
    const Size& size = getContentSize();
    const Size& centre = m_centre->getContentSize();
    const float sizableWidth =
        size.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width;
    // Pieces of one row share their height, so the top-left and the bottom-right corner stand for
    // the top and the bottom row.
    const float sizableHeight =
        size.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height;
    // A centre of no width or height (insets taking the whole image) is hidden
    // rather than scaled by a division by zero.
    const float hScale = centre.width > 0 ? sizableWidth / centre.width : 0;
    const float vScale = centre.height > 0 ? sizableHeight / centre.height : 0;
    m_centre->setScaleX(hScale);
    m_centre->setScaleY(vScale);
    // When a scale is 0 this is 0 too, and the outer columns or rows then touch, whatever the
    // node's size.
    const float rescaledWidth = centre.width * hScale;
    const float rescaledHeight = centre.height * vScale;
    const float leftWidth = m_bottomLeft->getContentSize().width;
    const float bottomHeight = m_bottomLeft->getContentSize().height;

    // With the anchor at its lower-left corner, a piece's position is where it starts, and scaling
    // makes it grow to the right and upwards.
    for (CZSprite* piece : {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left, m_right,
                            m_top, m_bottom, m_centre}) {
        if (piece) piece->setAnchorPoint(Point(0, 0));
    }
    const float rightX = leftWidth + rescaledWidth, topY = bottomHeight + rescaledHeight;
    m_bottomLeft->setPosition(Point(0, 0));
    m_bottomRight->setPosition(Point(rightX, 0));
    m_topLeft->setPosition(Point(0, topY));
    m_topRight->setPosition(Point(rightX, topY));
    // The side edges take only the vertical scale, so their width stays that of the corners above
    // and below.
    if (m_left) {
        m_left->setPosition(Point(0, bottomHeight));
        m_left->setScaleY(vScale);
    }
    if (m_right) {
        m_right->setPosition(Point(rightX, bottomHeight));
        m_right->setScaleY(vScale);
    }
    // The top and bottom edges take only the horizontal scale, which keeps their height equal to
    // the corners'.
    if (m_bottom) {
        m_bottom->setPosition(Point(leftWidth, 0));
        m_bottom->setScaleX(hScale);
    }
    if (m_top) {
        m_top->setPosition(Point(leftWidth, topY));
        m_top->setScaleX(hScale);
    }
    m_centre->setPosition(Point(leftWidth, bottomHeight));
}

void CZScale9Sprite::setCapInsets(const Rect& capInsets) {
    // Must be a copy taken before the rebuild, which resets the content size to the image's.
    const Size size = getContentSize();
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(size);
}

void CZScale9Sprite::updateCapInset() {
    // Four zeros mean that no inset is set, so the thirds come back instead of a centre covering
    // the whole image.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        setCapInsets(Rect());
        return;
    }
    const float w = m_spriteRect.size.width, h = m_spriteRect.size.height;
    Rect insets;
    if (m_spriteFrameRotated) {
        insets = Rect(m_insetBottom, m_insetLeft, w - m_insetRight - m_insetLeft,
                      h - m_insetTop - m_insetBottom);
    } else {
        // Turns four margins into the centre rect: left 20, top 10, right 30 and bottom 20 on a
        // 100 x 60 image give Rect(20, 10, 50, 30).
        insets = Rect(m_insetLeft, m_insetTop, w - m_insetLeft - m_insetRight,
                      h - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

// Each of the four inset setters rebuilds the nine pieces at once, so setting all four costs four
// rebuilds, the first ones with the other margins still at their old values.
void CZScale9Sprite::setInsetLeft(float inset) {
    m_insetLeft = inset;
    updateCapInset();
}

void CZScale9Sprite::setInsetTop(float inset) {
    m_insetTop = inset;
    updateCapInset();
}

void CZScale9Sprite::setInsetRight(float inset) {
    m_insetRight = inset;
    updateCapInset();
}

void CZScale9Sprite::setInsetBottom(float inset) {
    m_insetBottom = inset;
    updateCapInset();
}

void CZScale9Sprite::setSpriteFrame(engine::SpriteFrame* frame) {
    // A frame that cannot be used leaves the present image and insets as they are.
    if (!frame || !frame->getTexture()) return;
    // The new frame may lie in another texture, and a batch draws from one texture, so a new batch
    // is made.
    engine::SpriteBatchNode* batch =
        engine::SpriteBatchNode::createWithTexture(frame->getTexture(), kBatchCapacity);
    updateWithBatchNode(batch, frame->getRect(), frame->isRotated(), Rect());
    // Cleared directly rather than through the setters, each of which would rebuild the pieces
    // again. The thirds are already in place.
    m_insetLeft = m_insetTop = m_insetRight = m_insetBottom = 0;
}

template <class Apply>
void CZScale9Sprite::forEachPiece(Apply apply) {
    // Without an image the setters below still store their value in the node; there are just no
    // pieces to pass it to.
    if (!m_scale9Image) return;
    for (engine::Node* child : m_scale9Image->getChildren()) {
        if (!child) break;
        apply(child);
    }
}

void CZScale9Sprite::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
    NodeRGBA::setOpacity(opacity);
    // The batch draws the pieces with their own colour values, so setting the node's alone would
    // not show.
    forEachPiece([opacity](engine::Node* child) {
        if (auto* rgba = dynamic_cast<engine::NodeRGBA*>(child)) rgba->setOpacity(opacity);
    });
}

void CZScale9Sprite::setColor(const engine::Color3B& color) {
    m_color = color;
    NodeRGBA::setColor(color);
    // Capturing by reference is enough, since forEachPiece() runs the function before it returns.
    forEachPiece([&color](engine::Node* child) {
        if (auto* rgba = dynamic_cast<engine::NodeRGBA*>(child)) rgba->setColor(color);
    });
}

void CZScale9Sprite::setOpacityModifyRGB(bool modify) {
    m_opacityModifyRGB = modify;
    NodeRGBA::setOpacityModifyRGB(modify);
    forEachPiece([modify](engine::Node* child) {
        if (auto* rgba = dynamic_cast<engine::NodeRGBA*>(child)) rgba->setOpacityModifyRGB(modify);
    });
}

// The effect setters hand the same value to all pieces, so the first sprite found can answer for
// the rest.
CZSprite* CZScale9Sprite::firstPiece() const {
    if (!m_scale9Image) return nullptr;
    for (engine::Node* child : m_scale9Image->getChildren()) {
        if (auto* sprite = dynamic_cast<CZSprite*>(child)) return sprite;
    }
    return nullptr;
}

// Defines a getter and setter pair for one effect. The value lives only in the pieces and the node
// keeps no copy, so the getter falls back to `none` when there is no sprite to ask.
#define QEV_SCALE9_EFFECT(Type, Get, Set, none)                                    \
    Type CZScale9Sprite::Get() const {                                             \
        CZSprite* piece = firstPiece();                                            \
        return piece ? piece->Get() : none;                                        \
    }                                                                              \
    void CZScale9Sprite::Set(Type value) {                                         \
        forEachPiece([value](engine::Node* child) {                                \
            if (auto* sprite = dynamic_cast<CZSprite*>(child)) sprite->Set(value); \
        });                                                                        \
    }

// A CZSprite has one effect at a time, so these exclude each other: setContrast(20) after
// setBrightness(50) leaves the brightness at 0.
QEV_SCALE9_EFFECT(bool, getGrayed, setGrayed, false)
QEV_SCALE9_EFFECT(float, getBlurSize, setBlurSize, 0.0f)
QEV_SCALE9_EFFECT(float, getBrightness, setBrightness, 0.0f)
QEV_SCALE9_EFFECT(float, getContrast, setContrast, 0.0f)
QEV_SCALE9_EFFECT(float, getSaturation, setSaturation, 0.0f)

#undef QEV_SCALE9_EFFECT

SpriteShaderType CZScale9Sprite::getShaderType() const {
    // There is no setter for the type; it follows from the effect last set on the pieces.
    CZSprite* piece = firstPiece();
    return piece ? piece->getShaderType() : sstNone;
}
