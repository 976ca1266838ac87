// What the image decoders refuse before they take pixel memory: a few hundred
// bytes of header can declare gigabytes of pixels, and a few kilobytes of
// progressive JPEG can ask for thousands of passes over them.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void putBigEndian(std::string& bytes, std::size_t at, uint32_t value, int length) {
    for (int i = 0; i < length; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * (length - 1 - i))) & 0xff);
    }
}

uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t length) {
    uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < from + length; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The JPEG's frame header (baseline FF C0 or progressive FF C2) given other sides.
std::string withJPEGSize(std::string bytes, unsigned width, unsigned height) {
    std::size_t frame = bytes.find("\xff\xc0");
    if (frame == std::string::npos) frame = bytes.find("\xff\xc2");
    EXPECT_NE(frame, std::string::npos);
    putBigEndian(bytes, frame + 5, height, 2);
    putBigEndian(bytes, frame + 7, width, 2);
    return bytes;
}

// The PNG's IHDR (right after the signature) given other sides, with its CRC.
std::string withPNGSize(std::string bytes, uint32_t width, uint32_t height) {
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    putBigEndian(bytes, 16, width, 4);
    putBigEndian(bytes, 20, height, 4);
    putBigEndian(bytes, 29, crc32(bytes, 12, 17), 4);
    return bytes;
}

class ImageLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        render_test::beginFrame();
        dir_ = render_test::makeTempDir(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        engine::FileUtils::getInstance()->setResourceRoot(dir_);
    }
    // Decodes the file, answers whether it loaded and leaves the log in logged_.
    bool load(const std::string& path) {
        engine::Image image;
        ::testing::internal::CaptureStderr();
        bool loaded = image.initWithImageFile(path);
        logged_ = ::testing::internal::GetCapturedStderr();
        return loaded;
    }
    std::string dir_;
    std::string logged_;
};

// Guards against the 261-byte progressive JPEG that declared 13117 x 10298 and
// took 1.17 GB and seconds through a sprite.
TEST_F(ImageLimitsTest, RefusesTheProgressiveJPEGBombByItsDeclaredSize) {
    const std::string bomb = std::string(QEV_RENDER_FIXTURES) + "/jpeg-13117x10298.jpg";
    EXPECT_FALSE(load(bomb));
    EXPECT_NE(logged_.find(bomb), std::string::npos) << logged_;
    EXPECT_NE(logged_.find("declares 13117 x 10298 pixels"), std::string::npos) << logged_;
}

// Sides within the old limit of 16384 may still multiply to gigabytes.
TEST_F(ImageLimitsTest, LimitsPNGAndJPEGByTheirPixelCount) {
    render_test::writeSolidJPEG(dir_ + "small.jpg", 10, 7, engine::Color3B(1, 2, 3));
    render_test::writeSolidPNG(dir_ + "small.png", 10, 7, engine::Color4B(1, 2, 3, 4));
    const std::string jpeg = readFile(dir_ + "small.jpg");
    const std::string png = readFile(dir_ + "small.png");
    struct Case {
        bool isPNG;
        unsigned width;
        unsigned height;
        bool refused;
    };
    // A PNG's data must match its header, so only refusals are tried with PNG.
    for (const Case& c : {Case{false, 4096, 4096, false}, Case{false, 16384, 1024, false},
                          Case{false, 4097, 4096, true}, Case{false, 16384, 1025, true},
                          Case{true, 4097, 4096, true}, Case{true, 16384, 16384, true},
                          Case{true, 1, 16777217, true}}) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        const std::string name = size + (c.isPNG ? ".png" : ".jpg");
        writeFile(dir_ + name, c.isPNG ? withPNGSize(png, c.width, c.height)
                                       : withJPEGSize(jpeg, c.width, c.height));
        EXPECT_EQ(load(name), !c.refused) << name << ": " << logged_;
        if (c.refused) {
            EXPECT_NE(logged_.find(name + ": it declares " + size + " pixels"), std::string::npos)
                << logged_;
        }
    }
}

// Every scan of a progressive JPEG is a pass over all its pixels; encoders write
// about ten.
TEST_F(ImageLimitsTest, StopsAProgressiveJPEGWithHundredsOfScans) {
    render_test::writeSolidJPEG(dir_ + "ten.jpg", 16, 16, engine::Color3B(200, 40, 20), true);
    const std::string ten = readFile(dir_ + "ten.jpg");
    const std::size_t lastScan = ten.rfind("\xff\xda");
    const std::size_t end = ten.rfind("\xff\xd9");
    ASSERT_NE(lastScan, std::string::npos);
    ASSERT_EQ(end, ten.size() - 2);
    std::string many = ten.substr(0, end);
    for (int i = 0; i < 300; ++i) many += ten.substr(lastScan, end - lastScan);
    many += "\xff\xd9";
    writeFile(dir_ + "many.jpg", many);

    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile("ten.jpg"));
    const unsigned char* p = image.pixelAt(8, 8);
    EXPECT_COLOR_NEAR(engine::Color4B(p[0], p[1], p[2], p[3]), engine::Color4B(200, 40, 20, 255));
    EXPECT_FALSE(load("many.jpg"));
    EXPECT_NE(logged_.find("many.jpg: it has more than"), std::string::npos) << logged_;
}

// The decoders take the side limit from the GL context the test's view made.
TEST_F(ImageLimitsTest, RefusesSidesOverTheGLsLargestTexture) {
    GLint glSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glSide);
    ASSERT_GT(glSide, 0);
    EXPECT_EQ(engine::Image::maxSide(), glSide);
    EXPECT_EQ(engine::Image::maxPixels(),
              std::min(engine::Image::kMaxPixels, static_cast<long>(glSide) * glSide));

    render_test::writeSolidPNG(dir_ + "nine.png", 9, 1, engine::Color4B(1, 2, 3, 4));
    render_test::writeSolidJPEG(dir_ + "nine.jpg", 1, 9, engine::Color3B(1, 2, 3));
    engine::Image::setMaxTextureSide(8);  // as a small GL would say
    for (const char* name : {"nine.png", "nine.jpg"}) {
        EXPECT_FALSE(load(name)) << name;
        EXPECT_NE(logged_.find("at most 64 pixels and sides of 1 to 8"), std::string::npos)
            << logged_;
    }
    engine::Image::setMaxTextureSide(9);
    for (const char* name : {"nine.png", "nine.jpg"}) {
        engine::Image image;
        EXPECT_TRUE(image.initWithImageFile(name)) << name;
        EXPECT_EQ(image.decodeError(), "") << name;
    }
    engine::Image::setMaxTextureSide(glSide);
}

// The reason is kept for callers that decode bytes without a file name.
TEST_F(ImageLimitsTest, SaysWhyBytesWereRefused) {
    const std::string bomb = readFile(std::string(QEV_RENDER_FIXTURES) + "/jpeg-13117x10298.jpg");
    const std::string notImage = "GIF89a";
    struct Case {
        const std::string* bytes;
        const char* reason;
    };
    for (const Case& c :
         {Case{&bomb, "it declares 13117 x 10298 pixels; an image may have at most "},
          Case{&notImage, "neither the PNG nor the JPEG signature"}}) {
        engine::Image image;
        EXPECT_FALSE(image.initWithImageData(
            reinterpret_cast<const unsigned char*>(c.bytes->data()), c.bytes->size()));
        EXPECT_NE(image.decodeError().find(c.reason), std::string::npos) << image.decodeError();
    }
}

}  // namespace
