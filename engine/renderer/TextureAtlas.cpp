/*
 * Keeps an array of quads in memory, notes which of them changed, and brings a vertex and an index
 * buffer up to date just before drawing. Edits touch the array and the dirty marks, which are
 * either one flag for everything or a list of indices. drawNumberOfQuads() then sizes the vertex
 * buffer to the capacity, rebuilds the indices if their width or the capacity changed, and uploads
 * the changed quads, in that order. A new context or a new capacity makes the earlier uploads
 * worthless, so both mark the whole array dirty.
 */
#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/Assert.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#ifndef GL_UNSIGNED_INT
#define GL_UNSIGNED_INT 0x1405
#endif

namespace engine {

bool TextureAtlas::forceShortIndices_ = false;

namespace {

// Changed quads closer than this go up in one write with the unchanged ones
// between: a short gap costs less than another call.
constexpr unsigned int kMergeGap = 8;
// More separate writes than this and the whole changed span goes up at once.
constexpr std::size_t kMaxSeparateWrites = 16;

// Index must be able to hold 4 * quads - 1: for 16-bit indices 16,384 quads end exactly at 65,535.
// Quad 1 gets 4, 5, 6 and 7, 6, 5, which gives both triangles the same winding.
template <class Index>
void fillIndices(std::vector<Index>& indices, unsigned int quads) {
    indices.resize(static_cast<std::size_t>(quads) * 6);
    for (unsigned int i = 0; i < quads; ++i) {
        // Vertices run tl, bl, tr, br: two triangles sharing the bl-tr diagonal.
        auto base = static_cast<Index>(i * 4);
        Index* out = &indices[static_cast<std::size_t>(i) * 6];
        out[0] = base;
        out[1] = static_cast<Index>(base + 1);
        out[2] = static_cast<Index>(base + 2);
        out[3] = static_cast<Index>(base + 3);
        out[4] = static_cast<Index>(base + 2);
        out[5] = static_cast<Index>(base + 1);
    }
}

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
    QEV_ASSERT(capacity <= kMaxCapacity, "TextureAtlas: capacity above the largest vertex buffer");
    if (capacity > kMaxCapacity) return false;
    try {
        quads_.assign(capacity, V3F_C4B_T2F_Quad());
    } catch (const std::bad_alloc&) {
        QEV_ASSERT(false, "TextureAtlas: no memory for the quads");
        return false;
    }
    setTexture(texture);
    totalQuads_ = 0;
    setDirty(true);
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    assignRetained(texture_, texture);
}

void TextureAtlas::setTotalQuads(unsigned int total) {
    total = std::min(total, getCapacity());
    // Quads that come into the drawn range may never have been uploaded.
    if (total > totalQuads_) setDirty(true);
    totalQuads_ = total;
}

void TextureAtlas::setDirty(bool dirty) {
    allDirty_ = dirty;
    dirtyQuads_.clear();
}

// At a capacity of 100 the list takes 25 entries, repeats included, and the next call turns it
// into a full upload; below a capacity of 4 the first call already does.
void TextureAtlas::markQuadDirty(unsigned int index) {
    if (allDirty_ || index >= getCapacity()) return;
    // A list longer than a quarter of the quads is no cheaper than all of them.
    if (dirtyQuads_.size() >= quads_.size() / 4) {
        setDirty(true);
        return;
    }
    dirtyQuads_.push_back(index);
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index) {
    QEV_ASSERT(index < getCapacity(), "updateQuad: Invalid index");
    if (index >= getCapacity()) return;
    if (index + 1 > totalQuads_) setTotalQuads(index + 1);
    quads_[index] = quad;
    markQuadDirty(index);
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index) {
    QEV_ASSERT(totalQuads_ < getCapacity(), "insertQuad: the atlas is full");
    if (totalQuads_ >= getCapacity()) return;
    // An index past the end is clamped and so appends. The ranges overlap, so the move runs from
    // the top down: inserting at 1 among 3 quads moves 2 to 3, then 1 to 2. The shifted quads no
    // longer match the buffer, hence the full upload.
    index = std::min(index, totalQuads_);
    std::move_backward(quads_.begin() + index, quads_.begin() + totalQuads_,
                       quads_.begin() + totalQuads_ + 1);
    quads_[index] = quad;
    ++totalQuads_;
    setDirty(true);
}

void TextureAtlas::removeQuadAtIndex(unsigned int index) {
    if (index >= totalQuads_) return;
    std::move(quads_.begin() + index + 1, quads_.begin() + totalQuads_, quads_.begin() + index);
    --totalQuads_;
    setDirty(true);
}

// Resizing may move the array, so pointers from getQuads() must be fetched again. The GL buffers
// are not touched here: the next draw sees that uploadedCapacity_ differs and reallocates them.
bool TextureAtlas::resizeCapacity(unsigned int capacity) {
    if (capacity > kMaxCapacity) return false;
    if (capacity == getCapacity()) return true;
    try {
        quads_.resize(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    totalQuads_ = std::min(totalQuads_, capacity);
    setDirty(true);
    return true;
}

// Zeroes the names without deleting them, as a new context may have given the same numbers to
// other buffers. The zero capacity and index width make the next draw build both buffers anew.
void TextureAtlas::forgetGLBuffers() {
    buffers_[0] = buffers_[1] = 0;
    uploadedCapacity_ = 0;
    uploadedIndexBits_ = 0;
    setDirty(true);
}

bool TextureAtlas::hasUintIndices() {
    static unsigned int askedGeneration = ~0u;
    static bool has = false;
    if (askedGeneration != GLStateCache::contextGeneration()) {
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        has = extensions && std::strstr(extensions, "GL_OES_element_index_uint") != nullptr;
        // No context yet: ask again next time.
        askedGeneration = extensions ? GLStateCache::contextGeneration() : ~0u;
    }
    return has;
}

void TextureAtlas::uploadIndices(bool use32) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    if (use32) {
        std::vector<GLuint> indices;
        fillIndices(indices, getCapacity());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLuint) * indices.size(), indices.data(),
                     GL_STATIC_DRAW);
    } else {
        // Every chunk starts its vertices at 0, so one chunk's indices serve all.
        std::vector<GLushort> indices;
        fillIndices(indices, std::min(getCapacity(), kShortIndexQuads));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * indices.size(), indices.data(),
                     GL_STATIC_DRAW);
    }
    uploadedIndexBits_ = use32 ? 32 : 16;
}

// Clips the span to the drawn range: with 10 quads in total, first 8 and count 5 write 2 quads,
// 192 bytes at offset 768. Quads beyond the total can be left out because growing the total marks
// the whole array dirty.
void TextureAtlas::uploadSpan(unsigned int first, unsigned int count) {
    if (first >= totalQuads_ || count == 0) return;
    count = std::min(count, totalQuads_ - first);
    std::size_t bytes = sizeof(V3F_C4B_T2F_Quad) * count;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(V3F_C4B_T2F_Quad) * first),
                    static_cast<GLsizeiptr>(bytes), &quads_[first]);
    ++statistics_.uploads;
    statistics_.uploadedBytes += bytes;
}

void TextureAtlas::uploadDirtyQuads() {
    if (allDirty_) {
        uploadSpan(0, totalQuads_);
        setDirty(false);
        return;
    }
    if (dirtyQuads_.empty()) return;
    // Sorting and dropping repeats lets one pass join near neighbours. Indices 3, 5 and 20 give
    // the runs 3-5 and 20: the step of 2 is within kMergeGap, the step of 15 is not.
    std::sort(dirtyQuads_.begin(), dirtyQuads_.end());
    dirtyQuads_.erase(std::unique(dirtyQuads_.begin(), dirtyQuads_.end()), dirtyQuads_.end());
    struct Run {
        unsigned int first, last;
    };
    std::vector<Run> runs;
    for (unsigned int index : dirtyQuads_) {
        if (!runs.empty() && index - runs.back().last <= kMergeGap) {
            runs.back().last = index;
        } else {
            runs.push_back({index, index});
        }
    }
    if (runs.size() > kMaxSeparateWrites) {
        uploadSpan(runs.front().first, runs.back().last - runs.front().first + 1);
    } else {
        for (const Run& run : runs) uploadSpan(run.first, run.last - run.first + 1);
    }
    setDirty(false);
}

// The pointers are byte offsets into the buffer bound to GL_ARRAY_BUFFER, so that bind must come
// first. Moving the base lets indices that start at 0 reach later quads: quad 16,384 begins at
// byte 1,572,864.
void TextureAtlas::setAttributePointers(unsigned int firstQuad) {
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    const std::size_t base = sizeof(V3F_C4B_T2F_Quad) * firstQuad;
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, texCoords)));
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
    const bool use32 = !forceShortIndices_ && hasUintIndices();
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    if (uploadedCapacity_ != getCapacity()) {
        uploadedCapacity_ = getCapacity();
        // A null pointer reserves storage with undefined contents, so every drawn quad must go up
        // again. Clearing the index width makes the index buffer follow the new capacity too.
        glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F_Quad) * quads_.size(), nullptr,
                     GL_DYNAMIC_DRAW);
        uploadedIndexBits_ = 0;
        setDirty(true);
    }
    // The width can also change while the capacity stays the same, through setForceShortIndices().
    if (uploadedIndexBits_ != (use32 ? 32 : 16)) uploadIndices(use32);
    uploadDirtyQuads();

    GLStateCache::enableVertexAttribs(kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    if (use32) {
        setAttributePointers(0);
        RenderCounters::countDrawCall();
        // The vertex base stays at 0 and start becomes a byte offset into the index buffer: start
        // 10 gives 4 * 6 * 10 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(sizeof(GLuint) * 6 * start));
        ++statistics_.drawCalls;
    } else {
        // 40,000 quads go out in three calls of 16,384, 16,384 and 7,232, with the attribute
        // pointers moved to the first quad of each chunk.
        for (unsigned int done = 0; done < count;) {
            unsigned int chunk = std::min(count - done, kShortIndexQuads);
            setAttributePointers(start + done);
            RenderCounters::countDrawCall();
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(chunk * 6), GL_UNSIGNED_SHORT,
                           nullptr);
            ++statistics_.drawCalls;
            done += chunk;
        }
    }
    // Left bound, these buffers would make later GL calls read client-memory pointers as buffer
    // offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    QEV_CHECK_GL_ERROR("engine/renderer/TextureAtlas");
}

}  // namespace engine
