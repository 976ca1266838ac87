// Arbitrary bytes as a PNG or JPEG image (images come with updates): decoding
// never crashes, never asks for more than a 16384-pixel side, and what it
// accepts has the pixels its size says.
#include <cstdlib>

#include "engine/renderer/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Image image;
    if (!image.initWithImageData(data, size)) return 0;
    if (image.getWidth() <= 0 || image.getHeight() <= 0 || image.getWidth() > 16384 ||
        image.getHeight() > 16384) {
        std::abort();
    }
    // Touches the last pixel, which the sanitizer checks is inside the buffer.
    volatile unsigned char last = image.pixelAt(image.getWidth() - 1, image.getHeight() - 1)[3];
    (void)last;
    return 0;
}
