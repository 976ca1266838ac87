// A texture and an array of quads drawn together. Quads written since the last
// draw are uploaded at the next one: a changed span, or each changed quad when
// few and far apart, never the whole array for a few changes. Indices are
// 32-bit where the GL has GL_OES_element_index_uint, so any capacity draws in
// one call; without it the quads draw in chunks of 16,384. GL thread only.
#pragma once

#include <cstddef>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/Ref.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // Vertex buffers beyond 1 GiB are not asked of any GL.
    static constexpr unsigned int kMaxCapacity =
        static_cast<unsigned int>((1u << 30) / sizeof(V3F_C4B_T2F_Quad));
    // Quads one 16-bit index range addresses.
    static constexpr unsigned int kShortIndexQuads = 65536 / 4;

    // What the atlas sent to GL since the last reset.
    struct Statistics {
        unsigned int drawCalls = 0;
        unsigned int uploads = 0;       // buffer writes of quads
        std::size_t uploadedBytes = 0;  // quad bytes written
    };

    // Autoreleased; null without a texture, or when the capacity is above
    // kMaxCapacity or cannot be allocated.
    static TextureAtlas* createWithTexture(Texture2D* texture, unsigned int capacity);
    static TextureAtlas* create(const char* file, unsigned int capacity);
    ~TextureAtlas() override;
    bool initWithTexture(Texture2D* texture, unsigned int capacity);

    Texture2D* getTexture() const { return texture_; }
    void setTexture(Texture2D* texture);  // retained
    unsigned int getCapacity() const { return static_cast<unsigned int>(quads_.size()); }
    unsigned int getTotalQuads() const { return totalQuads_; }
    // Grows or shrinks to the count, within the capacity.
    void setTotalQuads(unsigned int total);
    // Writing through these needs markQuadDirty() or setDirty(true) after.
    V3F_C4B_T2F_Quad* getQuads() { return quads_.data(); }
    const V3F_C4B_T2F_Quad* getQuads() const { return quads_.data(); }
    bool isDirty() const { return allDirty_ || !dirtyQuads_.empty(); }
    // True: every quad goes up at the next draw. False: none does.
    void setDirty(bool dirty);
    void markQuadDirty(unsigned int index);

    // Writes quad index; an index past the total grows the total to it. Refused
    // (reported) at or beyond the capacity.
    void updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index);
    // Shifts the quads from index on up by one; refused when full.
    void insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index);
    void removeQuadAtIndex(unsigned int index);
    void removeAllQuads() { totalQuads_ = 0; }
    // Keeps the first quads that still fit; false above kMaxCapacity or out of memory.
    bool resizeCapacity(unsigned int capacity);

    // Draws with the program, blend function and attributes the caller set up;
    // binds the texture and the buffers itself.
    void drawQuads() { drawNumberOfQuads(totalQuads_, 0); }
    void drawNumberOfQuads(unsigned int count, unsigned int start);

    // After the context was lost: the old buffers are gone with it.
    void forgetGLBuffers();

    const Statistics& getStatistics() const { return statistics_; }
    void resetStatistics() { statistics_ = Statistics(); }

    // Whether the current context has 32-bit indices (asked once per context).
    static bool hasUintIndices();
    // Draws in 16-bit chunks even where 32-bit indices exist, as on a GL without them.
    static void setForceShortIndices(bool force) { forceShortIndices_ = force; }

private:
    TextureAtlas() = default;
    void uploadIndices(bool use32);
    void uploadDirtyQuads();
    void uploadSpan(unsigned int first, unsigned int count);
    void setAttributePointers(unsigned int firstQuad);

    Texture2D* texture_ = nullptr;
    std::vector<V3F_C4B_T2F_Quad> quads_;
    unsigned int totalQuads_ = 0;
    std::vector<unsigned int> dirtyQuads_;
    bool allDirty_ = true;
    GLuint buffers_[2] = {0, 0};
    unsigned int uploadedCapacity_ = 0;
    int uploadedIndexBits_ = 0;
    unsigned int contextGeneration_ = 0;
    Statistics statistics_;

    static bool forceShortIndices_;
};

}  // namespace engine
