// An image cut into a 3 x 3 grid and stretched to any size: the corners keep
// their size, the edges stretch along one axis, the centre along both. The nine
// pieces are CZSprites in one sprite batch of the image's texture, so the whole
// node draws in one call, with the effect of its pieces when they carry one.
// Size changes are laid out once, on the next visit. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/nodes/NodeRGBA.h"
#include "nodes/CZSprite.h"

namespace engine {
class SpriteBatchNode;
class SpriteFrame;
}  // namespace engine

class CZScale9Sprite : public engine::NodeRGBA {
public:
    // Tags of the pieces among the batch's children; the z-order is 0 for the
    // centre, 1 for the edges and 2 for the corners.
    enum PieceTag {
        kTagCentre = 0,
        kTagTop = 1,
        kTagLeft = 2,
        kTagRight = 3,
        kTagBottom = 4,
        kTagTopRight = 5,
        kTagTopLeft = 6,
        kTagBottomRight = 7,
        kTagBottomLeft = 8,
    };

    // All autoreleased; null when the initialiser fails.
    static CZScale9Sprite* create();
    static CZScale9Sprite* create(const char* file, const engine::Rect& rect,
                                  const engine::Rect& capInsets);
    static CZScale9Sprite* create(const char* file, const engine::Rect& rect);
    static CZScale9Sprite* create(const engine::Rect& capInsets, const char* file);
    static CZScale9Sprite* create(const char* file);
    static CZScale9Sprite* createWithSpriteFrame(engine::SpriteFrame* frame,
                                                 const engine::Rect& capInsets);
    static CZScale9Sprite* createWithSpriteFrame(engine::SpriteFrame* frame);
    static CZScale9Sprite* createWithSpriteFrameName(const char* name,
                                                     const engine::Rect& capInsets);
    static CZScale9Sprite* createWithSpriteFrameName(const char* name);
    // A new nine-slice of the same image with other insets, autoreleased. It has
    // a batch of its own: taking this one's would strip this node of its pieces.
    CZScale9Sprite* resizableSpriteWithCapInsets(const engine::Rect& capInsets);

    // Not initialised; for scripts, which make nodes with new.
    CZScale9Sprite() = default;
    ~CZScale9Sprite() override;
    const char* getScriptTypeName() const override { return "CZScale9Sprite"; }

    bool init() override;
    void setContentSize(const engine::Size& size) override;
    void visit() override;

    virtual engine::Size getOriginalSize() const { return m_originalSize; }
    virtual engine::Size getPreferredSize() const { return m_preferredSize; }
    virtual void setPreferredSize(const engine::Size& size);
    virtual engine::Rect getCapInsets() const { return m_capInsets; }
    // Rebuilds the pieces, keeping the content size.
    virtual void setCapInsets(const engine::Rect& capInsets);
    virtual float getInsetLeft() const { return m_insetLeft; }
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop() const { return m_insetTop; }
    virtual void setInsetTop(float inset);
    virtual float getInsetRight() const { return m_insetRight; }
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom() const { return m_insetBottom; }
    virtual void setInsetBottom(float inset);

    // A null batch gives a nine-slice with no image; true either way.
    virtual bool initWithBatchNode(engine::SpriteBatchNode* batch, const engine::Rect& rect,
                                   bool rotated, const engine::Rect& capInsets);
    virtual bool initWithBatchNode(engine::SpriteBatchNode* batch, const engine::Rect& rect,
                                   const engine::Rect& capInsets);
    // An image that cannot be loaded gives a nine-slice with no pieces.
    virtual bool initWithFile(const char* file, const engine::Rect& rect,
                              const engine::Rect& capInsets);
    virtual bool initWithFile(const char* file, const engine::Rect& rect);
    virtual bool initWithFile(const engine::Rect& capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(engine::SpriteFrame* frame, const engine::Rect& capInsets);
    virtual bool initWithSpriteFrame(engine::SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const char* name, const engine::Rect& capInsets);
    virtual bool initWithSpriteFrameName(const char* name);
    // Replaces the nine pieces (a zero rect takes the whole texture, zero insets
    // the thirds). The new pieces get the node's opacity and colour but no effect.
    virtual bool updateWithBatchNode(engine::SpriteBatchNode* batch, const engine::Rect& rect,
                                     bool rotated, const engine::Rect& capInsets);
    // Rebuilds from the frame at its size; the single insets become 0.
    virtual void setSpriteFrame(engine::SpriteFrame* frame);

    // Stored here and passed to every piece.
    uint8_t getOpacity() const { return m_opacity; }
    void setOpacity(uint8_t opacity) override;
    const engine::Color3B& getColor() const { return m_color; }
    void setColor(const engine::Color3B& color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // Passed to every piece; read from the first (0 / false / sstNone without pieces).
    bool getGrayed() const;
    void setGrayed(bool grayed);
    float getBlurSize() const;
    void setBlurSize(float size);
    float getBrightness() const;
    void setBrightness(float brightness);
    float getContrast() const;
    void setContrast(float contrast);
    float getSaturation() const;
    void setSaturation(float saturation);
    SpriteShaderType getShaderType() const;

    // The batch holding the pieces (null without an image).
    engine::SpriteBatchNode* getScale9Image() const { return m_scale9Image; }

protected:
    void updatePositions();
    void updateCapInset();

private:
    void releasePieces();
    CZSprite* firstPiece() const;
    template <class Apply>
    void forEachPiece(Apply apply);

    engine::Size m_originalSize;
    engine::Size m_preferredSize;
    engine::Rect m_capInsets;
    float m_insetLeft = 0;
    float m_insetTop = 0;
    float m_insetRight = 0;
    float m_insetBottom = 0;
    bool m_spritesGenerated = false;
    engine::Rect m_spriteRect;
    bool m_spriteFrameRotated = false;
    engine::Rect m_capInsetsInternal;
    bool m_positionsAreDirty = false;
    engine::SpriteBatchNode* m_scale9Image = nullptr;
    CZSprite* m_topLeft = nullptr;
    CZSprite* m_top = nullptr;
    CZSprite* m_topRight = nullptr;
    CZSprite* m_left = nullptr;
    CZSprite* m_centre = nullptr;
    CZSprite* m_right = nullptr;
    CZSprite* m_bottomLeft = nullptr;
    CZSprite* m_bottom = nullptr;
    CZSprite* m_bottomRight = nullptr;
    bool m_opacityModifyRGB = false;
    uint8_t m_opacity = 255;
    engine::Color3B m_color = engine::Color3B(255, 255, 255);
};
