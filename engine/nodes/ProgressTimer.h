// Shows part of a sprite according to a percentage: as a bar growing from the
// midpoint along the axes whose change rate is not zero, or as a radial sweep
// clockwise from twelve o'clock around the midpoint. Main thread only.
#pragma once

#include <vector>

#include "engine/nodes/NodeRGBA.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class Sprite;

class ProgressTimer : public NodeRGBA {
public:
    enum class Type : int {
        RADIAL = 0,
        BAR = 1,
    };

    // Autoreleased; null without a sprite. Starts radial at 0 %, midpoint (0.5, 0.5),
    // change rate (1, 1).
    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;
    bool initWithSprite(Sprite* sprite);
    const char* getScriptTypeName() const override { return "ProgressTimer"; }

    void setSprite(Sprite* sprite);  // retained; the content size becomes its
    Sprite* getSprite() const { return sprite_; }
    void setType(Type type);
    Type getType() const { return type_; }
    // Clamped to [0, 100].
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    // In fractions of the sprite, (0, 0) bottom left; clamped to [0, 1].
    void setMidpoint(const Point& midpoint);
    const Point& getMidpoint() const { return midpoint_; }
    // Per axis, 0 keeps the whole extent shown, 1 grows it with the percentage.
    void setBarChangeRate(const Point& rate) { barChangeRate_ = rate; }
    const Point& getBarChangeRate() const { return barChangeRate_; }
    // Radial only: sweeps counter-clockwise instead.
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    using NodeRGBA::setColor;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;

    void draw() override;
    // The vertices of the last draw, in the node's space.
    const std::vector<V3F_C4B_T2F>& getVertices() const { return vertices_; }

private:
    ProgressTimer() = default;
    // The sprite's quad at (u, v) in [0, 1]², interpolated.
    V3F_C4B_T2F vertexAt(float u, float v) const;
    void buildBar();
    void buildRadial();

    Sprite* sprite_ = nullptr;
    Type type_ = Type::RADIAL;
    float percentage_ = 0;
    Point midpoint_{0.5f, 0.5f};
    Point barChangeRate_{1, 1};
    bool reverse_ = false;
    std::vector<V3F_C4B_T2F> vertices_;
};

}  // namespace engine
