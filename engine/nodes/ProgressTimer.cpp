/*
 * Draws a cut-out of a sprite's quad in place of the sprite itself. The percentage and shape
 * setters only store state, and each draw() rebuilds vertices_ from it: buildBar() makes a
 * rectangle and buildRadial() a fan, both in fractions of the quad that vertexAt() turns into
 * vertices. An empty vertices_ means there is nothing to draw. Texture, program and blend function
 * come from the sprite, whose own position and transform play no part.
 */
#include "engine/nodes/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/nodes/Sprite.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {

float clamp01(float value) {
    return std::min(1.f, std::max(0.f, value));
}

V3F_C4B_T2F mix(const V3F_C4B_T2F& a, const V3F_C4B_T2F& b, float t) {
    // Copying a keeps its colour and z, as only x, y, u and v are blended. In vertexAt() both
    // therefore come from the bottom left corner.
    V3F_C4B_T2F r = a;
    r.vertices.x = a.vertices.x + (b.vertices.x - a.vertices.x) * t;
    r.vertices.y = a.vertices.y + (b.vertices.y - a.vertices.y) * t;
    r.texCoords.u = a.texCoords.u + (b.texCoords.u - a.texCoords.u) * t;
    r.texCoords.v = a.texCoords.v + (b.texCoords.v - a.texCoords.v) * t;
    return r;
}

// Where the ray from the midpoint at this angle (clockwise from up) leaves the unit square.
Point edgePoint(const Point& mid, float angle) {
    float dx = std::sin(angle), dy = std::cos(angle);
    // The direction has length one, so at least one part passes a threshold below and replaces
    // this start value. The smallest t is the side met first: from (0.5, 0.5) at angle 0 only dy
    // counts, t is 0.5 and the result is (0.5, 1).
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (1 - mid.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -mid.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - mid.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -mid.y / dy);
    return Point(clamp01(mid.x + dx * t), clamp01(mid.y + dy * t));
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* node = new ProgressTimer();
    if (!node->initWithSprite(sprite)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite || !NodeRGBA::init()) return false;
    setAnchorPoint(Point(0.5f, 0.5f));
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    assignRetained(sprite_, sprite);
    // Read once: if the sprite changes size later, this has to be called again. A null sprite
    // leaves the old size.
    if (sprite_) setContentSize(sprite_->getContentSize());
}

void ProgressTimer::setType(Type type) {
    type_ = type;
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::min(100.f, std::max(0.f, percentage));
}

void ProgressTimer::setMidpoint(const Point& midpoint) {
    midpoint_ = Point(clamp01(midpoint.x), clamp01(midpoint.y));
}

void ProgressTimer::setColor(const Color3B& color) {
    NodeRGBA::setColor(color);
    // vertexAt() takes its colours from the sprite's quad, so the colour has to reach the sprite
    // to be seen.
    if (sprite_) sprite_->setColor(color);
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    NodeRGBA::setOpacity(opacity);
    if (sprite_) sprite_->setOpacity(opacity);
}

V3F_C4B_T2F ProgressTimer::vertexAt(float u, float v) const {
    const V3F_C4B_T2F_Quad& q = sprite_->getQuad();
    return mix(mix(q.bl, q.br, u), mix(q.tl, q.tr, u), v);
}

void ProgressTimer::buildBar() {
    float p = percentage_ / 100.f;
    // Along an axis with rate r the shown share is 1 - r(1 - p), placed so that
    // it grows out of the midpoint.
    float fx = 1 - barChangeRate_.x * (1 - p);
    float fy = 1 - barChangeRate_.y * (1 - p);
    // The midpoint divides the hidden share between both sides. At 25 % with rate 1 the shown
    // share is 0.25: midpoint 0.5 gives 0.375 to 0.625, midpoint 0 gives 0 to 0.25.
    float minX = midpoint_.x * (1 - fx), minY = midpoint_.y * (1 - fy);
    float maxX = minX + fx, maxY = minY + fy;
    if (fx <= 0 || fy <= 0) return;
    // Top left, bottom left, top right, bottom right: the order the triangle strip in draw()
    // needs.
    vertices_ = {vertexAt(minX, maxY), vertexAt(minX, minY), vertexAt(maxX, maxY),
                 vertexAt(maxX, minY)};
}

void ProgressTimer::buildRadial() {
    float p = percentage_ / 100.f;
    if (p <= 0) return;
    constexpr float kTwoPi = 6.28318531f;
    float sweep = p * kTwoPi * (reverse_ ? -1.f : 1.f);
    vertices_.push_back(vertexAt(midpoint_.x, midpoint_.y));
    // Steps of 1/64 turn: fine enough that the fan hugs the corners it passes.
    int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kTwoPi / 64))));
    // The bounds are inclusive because n steps need n + 1 edge points. At 25 % that is 16 steps
    // and 17 edge points, 18 vertices with the midpoint.
    for (int i = 0; i <= steps; ++i) {
        Point edge = edgePoint(midpoint_, sweep * static_cast<float>(i) / steps);
        vertices_.push_back(vertexAt(edge.x, edge.y));
    }
}

void ProgressTimer::draw() {
    vertices_.clear();
    if (!sprite_ || !sprite_->getTexture() || !sprite_->getShaderProgram()) return;
    if (type_ == Type::BAR) {
        buildBar();
    } else {
        buildRadial();
    }
    if (vertices_.empty()) return;
    GLProgram* program = sprite_->getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    const BlendFunc& blend = sprite_->getBlendFunc();
    GLStateCache::blendFunc(blend.src, blend.dst);
    GLStateCache::bindTexture2D(sprite_->getTexture()->getName());
    GLStateCache::enableVertexAttribs(kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    // GL reads the vertices in place at the draw call, so vertices_ must not change before then.
    const auto* base = reinterpret_cast<const unsigned char*>(vertices_.data());
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V3F_C4B_T2F, vertices));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(V3F_C4B_T2F, colors));
    glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V3F_C4B_T2F, texCoords));
    RenderCounters::countDrawCall();
    glDrawArrays(type_ == Type::BAR ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN, 0,
                 static_cast<GLsizei>(vertices_.size()));
    QEV_CHECK_GL_ERROR("engine/nodes/ProgressTimer");
}

}  // namespace engine
