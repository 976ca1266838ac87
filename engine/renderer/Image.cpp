/*
 * Turns PNG and JPEG bytes, raw pixels or a frame buffer rectangle into one tightly packed RGBA
 * buffer, and writes that buffer out as PNG. Encoded input is told apart by its first bytes, its
 * header is checked against the size limits, and it is decoded into local vectors that are swapped
 * into the image only at the end, so a failed decode leaves the earlier pixels and size in place.
 * Both libraries report errors by a long jump back into the decoder, which frees the library's
 * state and returns false with decodeError_ set.
 */
#include "engine/renderer/Image.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <GLES2/gl2.h>
#include <jpeglib.h>
#include <png.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

// Atomic, because decoders on any thread read it while setMaxTextureSide may be storing a new
// value.
std::atomic<int> maxTextureSide{Image::kDefaultMaxSide};

// A read position over the caller's bytes, which it doesn't own: they must stay alive until the
// decode returns.
struct PngReadSource {
    const unsigned char* bytes;
    std::size_t length;
    std::size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngReadSource*>(png_get_io_ptr(png));
    // libpng expects exactly count bytes or an error. png_error doesn't return, so the copy below
    // runs only when enough bytes are left.
    if (source->offset + count > source->length) png_error(png, "truncated PNG data");
    std::memcpy(out, source->bytes + source->offset, count);
    source->offset += count;
}

// The error pointer is the image's decodeError_, handed over in decodePNG. libpng requires this
// handler not to return, hence the jump to the setjmp there.
void pngFail(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

struct JpegError {
    // Must stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and the callbacks
    // cast it back to JpegError.
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's own error_exit, which ends the process. The message is formatted
// before the jump, because decodeJPEG reads it from the buffer afterwards.
void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// libjpeg calls it between rows and markers while it reads the input, so a file
// of tiny scans is stopped before it makes hundreds of passes over the image.
void jpegProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    // The count goes up with each scan begun, so with a limit of 100 it is scan 101 that stops the
    // decode.
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= Image::kMaxScans) return;
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::snprintf(error->message, sizeof error->message,
                  "it has more than %d scans, where an encoder writes about ten: save it again",
                  Image::kMaxScans);
    std::longjmp(error->jump, 1);
}

void premultiply(std::vector<unsigned char>& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned alpha = pixels[i + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 201 gives (40200 + 127) / 255 =
        // 158, where plain division would give 157. Alpha 255 keeps the color and alpha 0 clears
        // it.
        for (int c = 0; c < 3; ++c) pixels[i + c] = (pixels[i + c] * alpha + 127) / 255;
    }
}

}  // namespace

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    Data data = files->getFileData(files->fullPathForFilename(path), "rb");
    if (data.isNull()) {
        logWarning("Image: cannot read %s", path.c_str());
        return false;
    }
    if (!initWithImageData(data.bytes(), data.size())) {
        logWarning("Image: cannot decode %s: %s", path.c_str(), decodeError_.c_str());
        return false;
    }
    return true;
}

void Image::setMaxTextureSide(int side) {
    // Zero and negative sides are ignored, so maxSide() stays at least 1.
    if (side > 0) maxTextureSide = side;
}

int Image::maxSide() {
    return maxTextureSide;
}

long Image::maxPixels() {
    const long side = maxSide();
    // With the default side of 16384 the square is 268,435,456, so kMaxPixels (16,777,216)
    // decides. With a side of 2048 the square, 4,194,304, does.
    return std::min(kMaxPixels, side * side);
}

bool Image::acceptsSize(unsigned long width, unsigned long height) {
    const unsigned long side = static_cast<unsigned long>(maxSide());
    // Multiplied in 64 bits, so that huge declared sides can't wrap round to a small product. Both
    // limits count: at the default side, 16384 x 1024 just fits, while 16384 x 1025 is refused
    // although each side is allowed.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (width > 0 && height > 0 && width <= side && height <= side &&
        pixels <= static_cast<uint64_t>(maxPixels())) {
        return true;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "it declares %lu x %lu pixels; an image may have at most %ld pixels and sides "
                  "of 1 to %lu: make it smaller or split it",
                  width, height, maxPixels(), side);
    decodeError_ = text;
    return false;
}

bool Image::initWithImageData(const unsigned char* bytes, std::size_t length) {
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Cleared first, so that the reason for an earlier failure doesn't outlast a decode that
    // succeeds.
    decodeError_.clear();
    // The length is tested before the bytes are read. Null or very short input matches neither
    // signature and ends in the message below.
    if (bytes && length >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0) {
        return decodePNG(bytes, length);
    }
    if (bytes && length >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        return decodeJPEG(bytes, length);
    }
    decodeError_ = "it starts with neither the PNG nor the JPEG signature";
    return false;
}

bool Image::decodePNG(const unsigned char* bytes, std::size_t length) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &decodeError_, pngFail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached when png itself is null, which libpng's destroy function accepts.
        png_destroy_read_struct(&png, nullptr, nullptr);
        decodeError_ = "out of memory";
        return false;
    }
    // Kept outside the setjmp scope: libpng longjmps out of its errors.
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    PngReadSource source{bytes, length, 0};
    // Any libpng error from here on comes back to this branch, with decodeError_ already written
    // by pngFail. png and info aren't changed after the setjmp, so they still hold their values
    // here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    // The sides are checked below, where the refusal names them.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!acceptsSize(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    int colorType = png_get_color_type(png, info);
    // A palette, gray or RGB file has no alpha channel of its own but can carry transparency in a
    // tRNS chunk, which counts as alpha too.
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    // From here to the filler, every color type is brought to 8-bit RGBA, the four bytes a pixel
    // that the buffer is sized for. A 4-bit palette image without transparency, for example,
    // becomes RGB and then gets the filler as its fourth byte.
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Adds an opaque alpha byte only to pixels that have no alpha by then.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Puts the transformations into effect, so it has to follow the last of them and come before
    // the first row is read.
    png_read_update_info(png, info);
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    rows.resize(height);
    // acceptsSize keeps the whole image within 64 MiB, so this 32-bit product can't overflow.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * width * 4;
    // An interlaced file fills the image in several passes, so libpng gets all the row pointers at
    // once.
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    // Past the last call that can jump, so the image changes only after a complete decode.
    pixels_.swap(pixels);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    hasAlpha_ = alpha;
    premultiplied_ = alpha;
    if (alpha) premultiply(pixels_);
    return true;
}

bool Image::decodeJPEG(const unsigned char* bytes, std::size_t length) {
    jpeg_decompress_struct info;
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // Set after jpeg_std_error, which fills in the whole manager and would overwrite it.
    error.manager.error_exit = jpegFail;
    // Declared before the jump point, so a decoding error still frees them.
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> row;
    // Placed before jpeg_create_decompress, which can itself fail and jump here.
    if (setjmp(error.jump)) {
        decodeError_ = error.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Attached after jpeg_create_decompress, because that clears the struct apart from a few
    // fields such as err.
    error.progress.progress_monitor = jpegProgress;
    info.progress = &error.progress;
    // libjpeg reads straight from the caller's bytes, without a copy.
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        decodeError_ = "it has no JPEG image";
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (!acceptsSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Gray and YCbCr files come out as RGB too, so a row is always three bytes a pixel. A color
    // space libjpeg can't convert ends in jpegFail.
    info.out_color_space = JCS_RGB;
    // For a file of several scans this call reads all of them, so the scan limit usually takes
    // effect here.
    jpeg_start_decompress(&info);
    const unsigned width = info.output_width, height = info.output_height;
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    row.resize(static_cast<std::size_t>(width) * 3);
    while (info.output_scanline < height) {
        // Taken before the read, which moves output_scanline on to the next row.
        unsigned y = info.output_scanline;
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&info, &rowPointer, 1);
        unsigned char* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (unsigned x = 0; x < width; ++x) {
            out[x * 4 + 0] = row[x * 3 + 0];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 2];
            out[x * 4 + 3] = 0xff;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    pixels_.swap(pixels);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    hasAlpha_ = false;
    premultiplied_ = false;
    return true;
}

bool Image::initWithRawData(const unsigned char* rgba, int width, int height, bool premultiplied) {
    if (!rgba || width <= 0 || height <= 0) return false;
    // The caller must supply width x height x 4 bytes; the length can't be checked here.
    pixels_.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    width_ = width;
    height_ = height;
    // Set without looking at the pixels, so fully opaque data is marked as having alpha as well.
    hasAlpha_ = true;
    premultiplied_ = premultiplied;
    return true;
}

bool Image::initWithFramebuffer(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> flipped(static_cast<std::size_t>(width) * height * 4);
    // Rows must come without padding, because the copy below takes them as exactly width x 4
    // bytes. With an alignment of 8, a 3-pixel row would take 16 bytes instead of 12. The setting
    // stays in GL afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    pixels_.resize(flipped.size());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        // GL's first row is the bottom one: at height 3, row 0 comes from row 2 and row 1 stays in
        // the middle.
        std::memcpy(pixels_.data() + row * stride, flipped.data() + (height - 1 - row) * stride,
                    stride);
    }
    width_ = width;
    height_ = height;
    hasAlpha_ = true;
    premultiplied_ = true;
    return true;
}

bool Image::saveToPNG(const std::string& path) const {
    if (pixels_.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        logWarning("Image: cannot write %s", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp runs only when both structs exist. Later libpng errors jump back here, where the
    // structs and the file are released.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        logWarning("Image: cannot write %s", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores straight alpha.
    std::vector<unsigned char> row(static_cast<std::size_t>(width_) * 4);
    for (int y = 0; y < height_; ++y) {
        // Works on a copy of the row, so the image keeps its premultiplied pixels.
        std::memcpy(row.data(), pixelAt(0, y), row.size());
        for (std::size_t i = 0; premultiplied_ && i < row.size(); i += 4) {
            unsigned alpha = row[i + 3];
            // Undoes premultiply, rounding to nearest: 100 at alpha 128 gives (25500 + 64) / 128 =
            // 199. A color above its alpha would pass 255 and is clamped. Alpha 0 is left alone,
            // as it would divide by zero, and alpha 255 needs no change.
            for (int c = 0; alpha && alpha < 255 && c < 3; ++c) {
                row[i + c] = static_cast<unsigned char>(
                    std::min(255u, (row[i + c] * 255 + alpha / 2) / alpha));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered, so a full disk may show only here.
    return std::fclose(file) == 0;
}

}  // namespace engine
