// Arbitrary bytes as a PNG or JPEG image (images come with updates): decoding
// never crashes, accepts nothing over the side and pixel limits, and what it
// accepts has the pixels its size says. The limits are those of a GL with
// 1024-pixel textures, so that each input decodes in milliseconds.
#include <cstdlib>

#include "engine/renderer/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool limited = (engine::Image::setMaxTextureSide(1024), true);
    (void)limited;
    engine::Image image;
    if (!image.initWithImageData(data, size)) return 0;
    const long width = image.getWidth(), height = image.getHeight();
    if (width <= 0 || height <= 0 || width > engine::Image::maxSide() ||
        height > engine::Image::maxSide() || width * height > engine::Image::maxPixels()) {
        std::abort();
    }
    // Touches the last pixel, which the sanitizer checks is inside the buffer.
    volatile unsigned char last = image.pixelAt(image.getWidth() - 1, image.getHeight() - 1)[3];
    (void)last;
    return 0;
}
