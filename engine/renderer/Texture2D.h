// A GL texture with its size in pixels and its content size in points (the two
// are equal: the content scale factor is 1 on this platform). GL thread only.
#pragma once

#include <memory>

#include <GLES2/gl2.h>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;

class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, RGB888 };

    Texture2D();
    ~Texture2D() override;

    // Uploads the image; the texture's premultiplied flag follows the image's.
    bool initWithImage(const Image* image);
    // data may be null for an uninitialised texture (render targets). Replaces
    // any earlier GL texture of this object.
    bool initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);

    GLuint getName() const { return name_; }
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    const Size& getContentSize() const { return contentSize_; }
    Size getContentSizeInPixels() const { return contentSize_; }
    // The texture-coordinate extent of the content (1 unless content < pixels).
    float getMaxS() const { return maxS_; }
    float getMaxT() const { return maxT_; }
    bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }
    void setPremultipliedAlpha(bool premultiplied) { premultipliedAlpha_ = premultiplied; }

    // Linear or nearest filtering; clamp to edge either way.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // After the context was lost: the old name is gone with it and must not be deleted.
    void forgetGLTexture() { name_ = 0; }

    // Keeps a copy of the pixels so that reloadKeptImages() can upload them
    // again; for textures made in memory (labels) that no file can restore.
    void keepImageForReload(const Image& image);
    // After the context was re-created: every live texture with a kept copy.
    static void reloadKeptImages();

private:
    GLuint name_ = 0;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    Size contentSize_;
    float maxS_ = 0, maxT_ = 0;
    bool premultipliedAlpha_ = false;
    bool antiAlias_ = true;
    std::unique_ptr<Image> keptImage_;
};

}  // namespace engine
