/*
 * Uploads pixel data into GL textures and records their size, content area, filtering and alpha
 * mode. initWithImage() goes through initWithData(), which replaces any earlier GL texture. Live
 * objects register themselves in a shared set, so reloadKeptImages() can find those that kept a
 * copy of their image and upload them again.
 */
#include "engine/renderer/Texture2D.h"

#include <set>

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"

namespace engine {

namespace {
// A local static, so the set exists before the first texture registers, even during static
// initialisation.
std::set<Texture2D*>& liveTextures() {
    static std::set<Texture2D*> live;
    return live;
}
}  // namespace

Texture2D::Texture2D() {
    liveTextures().insert(this);
}

Texture2D::~Texture2D() {
    liveTextures().erase(this);
    if (name_) GLStateCache::deleteTexture(name_);
}

void Texture2D::keepImageForReload(const Image& image) {
    keptImage_ = std::make_unique<Image>(image);
}

void Texture2D::reloadKeptImages() {
    for (Texture2D* texture : liveTextures()) {
        if (!texture->keptImage_) continue;
        // Comes first, because initWithData() deletes whatever texture name is still set.
        texture->forgetGLTexture();
        texture->initWithImage(texture->keptImage_.get());
    }
}

bool Texture2D::initWithImage(const Image* image) {
    if (!image || image->getWidth() <= 0) return false;
    if (!initWithData(
            image->getData(), PixelFormat::RGBA8888, image->getWidth(), image->getHeight(),
            Size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())))) {
        return false;
    }
    // Must follow initWithData(), which resets the flag to false.
    premultipliedAlpha_ = image->isPremultipliedAlpha();
    return true;
}

bool Texture2D::initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                             const Size& contentSize) {
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    if (name_) GLStateCache::deleteTexture(name_);
    glGenTextures(1, &name_);
    // Bound through the cache, so its mirror of unit 0 stays true.
    GLStateCache::bindTexture2D(name_);
    // Rows are tightly packed. Under GL's default alignment of 4, an RGB row 5 pixels wide would
    // be read as 16 bytes instead of 15, skewing the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum glFormat = format == PixelFormat::RGB888 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, glFormat, pixelsWide, pixelsHigh, 0, glFormat, GL_UNSIGNED_BYTE,
                 data);
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    contentSize_ = contentSize;
    // Share of the texture the content covers: 100 wide in 128 pixels gives 0.78125.
    maxS_ = contentSize.width / pixelsWide;
    maxT_ = contentSize.height / pixelsHigh;
    premultipliedAlpha_ = false;
    // Filtering belongs to the GL texture object, so the remembered choice is applied to each new
    // one.
    if (antiAlias_) {
        setAntiAliasTexParameters();
    } else {
        setAliasTexParameters();
    }
    return true;
}

void Texture2D::setAntiAliasTexParameters() {
    antiAlias_ = true;
    // Without a texture yet, only the choice is stored, and initWithData() applies it later.
    if (!name_) return;
    GLStateCache::bindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Texture2D::setAliasTexParameters() {
    antiAlias_ = false;
    if (!name_) return;
    GLStateCache::bindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Clamping is required: OpenGL ES 2.0 without extensions cannot sample textures whose sides
    // are not powers of two with repeat wrapping.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace engine
