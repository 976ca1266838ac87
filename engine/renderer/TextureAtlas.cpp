#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/Assert.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

namespace {
// Index buffers are 16-bit: four vertices a quad.
constexpr unsigned int kMaximumCapacity = 65536 / 4;
}  // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, unsigned int capacity) {
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

TextureAtlas* TextureAtlas::create(const char* file, unsigned int capacity) {
    Texture2D* texture = file ? TextureCache::getInstance()->addImage(file) : nullptr;
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

TextureAtlas::~TextureAtlas() {
    if (buffers_[0]) glDeleteBuffers(2, buffers_);
    if (texture_) texture_->release();
}

bool TextureAtlas::initWithTexture(Texture2D* texture, unsigned int capacity) {
    if (!texture) return false;
    setTexture(texture);
    quads_.assign(std::min(capacity, kMaximumCapacity), V3F_C4B_T2F_Quad());
    totalQuads_ = 0;
    setupIndices();
    dirty_ = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    assignRetained(texture_, texture);
}

void TextureAtlas::setTotalQuads(unsigned int total) {
    totalQuads_ = std::min(total, getCapacity());
    dirty_ = true;
}

void TextureAtlas::setupIndices() {
    indices_.resize(quads_.size() * 6);
    for (std::size_t i = 0; i < quads_.size(); ++i) {
        // Vertices run tl, bl, tr, br: two triangles sharing the bl-tr diagonal.
        auto base = static_cast<GLushort>(i * 4);
        GLushort* out = &indices_[i * 6];
        out[0] = base;
        out[1] = base + 1;
        out[2] = base + 2;
        out[3] = base + 3;
        out[4] = base + 2;
        out[5] = base + 1;
    }
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index) {
    QEV_ASSERT(index < getCapacity(), "updateQuad: Invalid index");
    if (index >= getCapacity()) return;
    totalQuads_ = std::max(index + 1, totalQuads_);
    quads_[index] = quad;
    dirty_ = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index) {
    QEV_ASSERT(totalQuads_ < getCapacity(), "insertQuad: the atlas is full");
    if (totalQuads_ >= getCapacity()) return;
    index = std::min(index, totalQuads_);
    std::move_backward(quads_.begin() + index, quads_.begin() + totalQuads_,
                       quads_.begin() + totalQuads_ + 1);
    quads_[index] = quad;
    ++totalQuads_;
    dirty_ = true;
}

void TextureAtlas::removeQuadAtIndex(unsigned int index) {
    if (index >= totalQuads_) return;
    std::move(quads_.begin() + index + 1, quads_.begin() + totalQuads_, quads_.begin() + index);
    --totalQuads_;
    dirty_ = true;
}

bool TextureAtlas::resizeCapacity(unsigned int capacity) {
    capacity = std::min(capacity, kMaximumCapacity);
    if (capacity == getCapacity()) return true;
    quads_.resize(capacity);
    totalQuads_ = std::min(totalQuads_, capacity);
    setupIndices();
    dirty_ = true;
    return true;
}

void TextureAtlas::forgetGLBuffers() {
    buffers_[0] = buffers_[1] = 0;
    uploadedCapacity_ = 0;
    dirty_ = true;
}

void TextureAtlas::drawNumberOfQuads(unsigned int count, unsigned int start) {
    if (count == 0 || start >= totalQuads_ || !texture_) return;
    count = std::min(count, totalQuads_ - start);
    GLStateCache::bindTexture2D(texture_->getName());
    if (contextGeneration_ != GLStateCache::contextGeneration()) {
        forgetGLBuffers();
        contextGeneration_ = GLStateCache::contextGeneration();
    }
    if (!buffers_[0]) glGenBuffers(2, buffers_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    if (uploadedCapacity_ != getCapacity()) {
        uploadedCapacity_ = getCapacity();
        glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F_Quad) * quads_.size(), nullptr,
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * indices_.size(), indices_.data(),
                     GL_STATIC_DRAW);
        dirty_ = true;
    }
    if (dirty_) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(V3F_C4B_T2F_Quad) * totalQuads_, quads_.data());
        dirty_ = false;
    }
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    GLStateCache::enableVertexAttribs(kVertexAttribFlagPosColorTex);
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    RenderCounters::countDrawCall();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(sizeof(GLushort) * start * 6));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    QEV_CHECK_GL_ERROR("engine/renderer/TextureAtlas");
}

}  // namespace engine
