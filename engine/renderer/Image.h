// Decoded pixels: RGBA, 8 bits a channel, rows top first. PNG and JPEG decode
// into it; it writes PNG. Images with an alpha channel are premultiplied on
// decode, so that textures made from them blend with (ONE, ONE_MINUS_SRC_ALPHA).
// Any thread (no GL) except initWithFramebuffer.
//
// The decoders refuse, from the file's header and before any pixel memory is
// taken, an image with a side over maxSide() or more than maxPixels() pixels,
// and a JPEG with more than kMaxScans scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Image {
public:
    // The side a GL texture may have until a context tells its own.
    static constexpr int kDefaultMaxSide = 16384;
    // 64 MiB of RGBA: a 4096 x 4096 atlas, the largest a phone of this game
    // takes, against a 640 x 960 design.
    static constexpr long kMaxPixels = 4096L * 4096L;
    // libjpeg's progression writes ten; each scan is a pass over every pixel.
    static constexpr int kMaxScans = 100;
    // GL_MAX_TEXTURE_SIZE of the context (FrameRenderer tells it): sides above it
    // are refused, and so are more than its square of pixels.
    static void setMaxTextureSide(int side);
    static int maxSide();
    static long maxPixels();

    // Through the file utilities; false (and a log line naming the file and why)
    // when the file is missing or not a PNG or JPEG it can decode.
    bool initWithImageFile(const std::string& path);
    // Recognised by the file signature. False with decodeError() saying why.
    bool initWithImageData(const unsigned char* bytes, std::size_t length);
    // Why the last decode failed ("it declares 13117 x 10298 pixels, ..."); empty
    // after a decode that succeeded.
    const std::string& decodeError() const { return decodeError_; }
    // Copies width × height × 4 bytes, rows top first.
    bool initWithRawData(const unsigned char* rgba, int width, int height, bool premultiplied);
    // Reads the currently bound frame buffer's rectangle (origin bottom left) and
    // turns it so that rows run top first. GL thread only.
    // What GL has drawn so far: quads still waiting to be drawn together are
    // not in it (FrameRenderer::endFrame draws them).
    bool initWithFramebuffer(int x, int y, int width, int height);

    // Straight alpha in the file. False and a log line when it cannot be written.
    bool saveToPNG(const std::string& path) const;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    const unsigned char* getData() const { return pixels_.data(); }
    bool hasAlpha() const { return hasAlpha_; }
    bool isPremultipliedAlpha() const { return premultiplied_; }
    // Row 0 at the top.
    const unsigned char* pixelAt(int x, int y) const {
        return pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    }

private:
    bool decodePNG(const unsigned char* bytes, std::size_t length);
    bool decodeJPEG(const unsigned char* bytes, std::size_t length);
    // False, with decodeError_ set, when the declared size is over the limits.
    bool acceptsSize(unsigned long width, unsigned long height);

    std::vector<unsigned char> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
    bool premultiplied_ = false;
    std::string decodeError_;
};

}  // namespace engine
