// Decoded pixels: RGBA, 8 bits a channel, rows top first. PNG and JPEG decode
// into it; it writes PNG. Images with an alpha channel are premultiplied on
// decode, so that textures made from them blend with (ONE, ONE_MINUS_SRC_ALPHA).
// Any thread (no GL) except initWithFramebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Image {
public:
    // Through the file utilities; false (and a log line naming the file) when the
    // file is missing or not a PNG or JPEG it can decode.
    bool initWithImageFile(const std::string& path);
    // Recognised by the file signature.
    bool initWithImageData(const unsigned char* bytes, std::size_t length);
    // Copies width × height × 4 bytes, rows top first.
    bool initWithRawData(const unsigned char* rgba, int width, int height, bool premultiplied);
    // Reads the currently bound frame buffer's rectangle (origin bottom left) and
    // turns it so that rows run top first. GL thread only.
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

    std::vector<unsigned char> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
    bool premultiplied_ = false;
};

}  // namespace engine
