// A texture and an array of quads drawn together in one call. Quads are
// uploaded to a vertex buffer at the next draw after they changed. GL thread only.
#pragma once

#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/Ref.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // Autoreleased; null without a texture.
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
    V3F_C4B_T2F_Quad* getQuads() { return quads_.data(); }
    const V3F_C4B_T2F_Quad* getQuads() const { return quads_.data(); }
    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

    // Writes quad index; an index past the total grows the total to it. Refused
    // (reported) at or beyond the capacity.
    void updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index);
    // Shifts the quads from index on up by one; refused when full.
    void insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index);
    void removeQuadAtIndex(unsigned int index);
    void removeAllQuads() { totalQuads_ = 0; }
    // Keeps the first quads that still fit.
    bool resizeCapacity(unsigned int capacity);

    // Draws with the program, blend function and attributes the caller set up;
    // binds the texture and the buffers itself.
    void drawQuads() { drawNumberOfQuads(totalQuads_, 0); }
    void drawNumberOfQuads(unsigned int count, unsigned int start);

    // After the context was lost: the old buffers are gone with it.
    void forgetGLBuffers();

private:
    TextureAtlas() = default;
    void setupIndices();

    Texture2D* texture_ = nullptr;
    std::vector<V3F_C4B_T2F_Quad> quads_;
    std::vector<GLushort> indices_;
    unsigned int totalQuads_ = 0;
    GLuint buffers_[2] = {0, 0};
    bool dirty_ = true;
    unsigned int uploadedCapacity_ = 0;
    unsigned int contextGeneration_ = 0;
};

}  // namespace engine
