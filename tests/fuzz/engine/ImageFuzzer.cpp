// Arbitrary bytes as a PNG or JPEG image (images come with updates): decoding
// never crashes, accepts no side over 16384 and no more than 4096 x 4096
// pixels, and what it accepts has the pixels its size says.
#include <cstdlib>

#include "engine/renderer/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Image image;
    if (!image.initWithImageData(data, size)) return 0;
    const long width = image.getWidth(), height = image.getHeight();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        width * height > 4096L * 4096L) {
        std::abort();
    }
    // Touches the last pixel, which the sanitizer checks is inside the buffer.
    volatile unsigned char last = image.pixelAt(image.getWidth() - 1, image.getHeight() - 1)[3];
    (void)last;
    return 0;
}
