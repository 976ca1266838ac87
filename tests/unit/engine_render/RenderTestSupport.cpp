/*
 * Sets up a 64 × 64 headless GL frame for tests to draw into, copies its pixels back, and writes
 * the small PNG and JPEG files they load. A test calls beginFrame before any drawing, because that
 * makes the shared view and its current context. After drawing, readFrame ends the frame and
 * returns a copy, from which pixelAt picks a pixel for colorNear to compare. The view and the list
 * of temporary folders are function-local statics, so they last for the whole process.
 */
#include "RenderTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "engine/platform/EGLView.h"
#include "engine/renderer/FrameRenderer.h"

namespace render_test {

namespace {

engine::EGLView* view() {
    // Runs once: a failed create is remembered as null too, so later calls do not try again. The
    // reference taken here is not given back, which keeps the view alive between tests.
    static engine::EGLView* shared = [] {
        engine::EGLView* made = engine::EGLView::create(kFrameWidth, kFrameHeight);
        if (!made) return made;
        made->retain();
        made->setDesignResolutionSize(kFrameWidth, kFrameHeight,
                                      engine::ResolutionPolicy::EXACT_FIT);
        engine::EGLView::setSharedView(made);
        return made;
    }();
    return shared;
}

// Takes tightly packed 8-bit RGBA, top row first, and needs w * h * 4 bytes. ASSERT_NE only leaves
// this function, so after a failed open the caller carries on with the failure recorded.
void writePNG(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * w * 4));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

}  // namespace

void beginFrame() {
    engine::EGLView* glView = view();
    ASSERT_NE(glView, nullptr) << "no headless GL context";
    // The context must be current before the next two calls, since GL calls act on the thread's
    // current context.
    glView->makeCurrent();
    engine::FrameRenderer::setGLDefaults();
    engine::FrameRenderer::beginFrame(glView);
}

engine::Image readFrame() {
    engine::FrameRenderer::endFrame();
    engine::Image image;
    image.initWithFramebuffer(0, 0, kFrameWidth, kFrameHeight);
    return image;
}

engine::Color4B pixelAt(const engine::Image& frame, int x, int y) {
    // Turns the bottom-left origin into a row counted from the top: in a 64-high frame y = 60 is
    // row 3. Both coordinates must lie inside the image.
    const unsigned char* p = frame.pixelAt(x, frame.getHeight() - 1 - y);
    return engine::Color4B(p[0], p[1], p[2], p[3]);
}

#if defined(__SANITIZE_ADDRESS__)
// Now and then, under load, the leak check crashes while it stops these
// programs' threads, Mesa's rendering threads among them, to scan them. Here the
// sanitizers look for memory errors only; leaks are checked in every other test.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this function by its plain C name, so it must keep extern "C"
    // and this spelling.
    return "detect_leaks=0";
}
#endif

namespace {

// The folders made for this process, removed when it ends.
struct MadeFolders {
    std::vector<std::filesystem::path> paths;
    ~MadeFolders() {
        // The error_code overload reports failure without throwing, which matters in a destructor
        // that runs at process exit.
        std::error_code ignored;
        for (const auto& path : paths) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string makeTempDir(const std::string& name) {
    static MadeFolders made;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("qev-render-" + name + "-" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart, but the same name asked for twice in one process
    // gives the same path, so old contents are wiped first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    made.paths.push_back(dir);
    // Callers append file names directly, so the closing slash is part of the result.
    return dir.string() + "/";
}

void writeSolidPNG(const std::string& path, int w, int h, engine::Color4B color) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = color.r;
        rgba[i + 1] = color.g;
        rgba[i + 2] = color.b;
        rgba[i + 3] = color.a;
    }
    writePNG(path, w, h, rgba);
}

void writeQuadrantPNG(const std::string& path, int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With an odd side the middle row or column goes to the bottom or right: for w = 5, x
            // = 0 and 1 are left, 2 to 4 right.
            bool top = y < h / 2, left = x < w / 2;
            engine::Color4B c =
                top ? (left ? engine::Color4B(255, 0, 0, 255) : engine::Color4B(0, 255, 0, 255))
                    : (left ? engine::Color4B(0, 0, 255, 255)
                            : engine::Color4B(255, 255, 255, 255));
            unsigned char* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    writePNG(path, w, h, rgba);
}

void writeSolidJPEG(const std::string& path, int w, int h, engine::Color3B color,
                    bool progressive) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // Must be set before jpeg_create_compress, which already reports its errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that comes first; quality and progression come after, or the
    // defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = color.r;
        row[x * 3 + 1] = color.g;
        row[x * 3 + 2] = color.b;
    }
    // jpeg_write_scanlines advances next_scanline itself; the same row buffer serves for the whole
    // height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

::testing::AssertionResult colorNear(const engine::Color4B& actual, const engine::Color4B& expected,
                                     int tolerance) {
    // Taking int parameters keeps the difference signed. The limit is inclusive: with tolerance 8,
    // 120 against 128 passes and 119 does not.
    auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
               << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g)
               << ", " << int(expected.b) << ", " << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace render_test
