// The frame descriptions of each list format come to the same frame.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace {

// One parameter of the suite. `format` goes into the list's metadata and `frame` into the
// dictionary of piece.png, so one test body serves each format.
struct ListFormat {
    // Used both as a directory name and as the googletest parameter name, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    int format;
    const char* frame;  // the description of "piece.png"
};

// Every description means: a 6 × 4 image at (2, 3), rotated in the two formats
// that can say so, trimmed from 10 × 8 with offset (1, -2).
const ListFormat kFormats[] = {
    {"format0", 0,
     "<key>x</key><integer>2</integer><key>y</key><integer>3</integer>"
     "<key>width</key><integer>6</integer><key>height</key><integer>4</integer>"
     "<key>offsetX</key><real>1</real><key>offsetY</key><real>-2</real>"
     "<key>originalWidth</key><integer>10</integer><key>originalHeight</key><integer>-8</integer>"},
    {"format1", 1,
     "<key>frame</key><string>{{2,3},{6,4}}</string><key>offset</key><string>{1,-2}</string>"
     "<key>sourceSize</key><string>{10,8}</string>"},
    {"format2", 2,
     "<key>frame</key><string>{{2, 3}, {6, 4}}</string><key>offset</key><string>{1, -2}</string>"
     "<key>rotated</key><true/><key>sourceSize</key><string>{10, 8}</string>"},
    {"format3", 3,
     "<key>aliases</key><array><string>alias.png</string></array>"
     "<key>spriteOffset</key><string>{1,-2}</string><key>spriteSize</key><string>{6,4}</string>"
     "<key>spriteSourceSize</key><string>{10,8}</string>"
     "<key>textureRect</key><string>{{2,3},{6,4}}</string>"
     "<key>textureRotated</key><true/>"},
};

class SpriteFrameListTest : public ::testing::TestWithParam<ListFormat> {
protected:
    void SetUp() override {
        render_test::beginFrame();
        dir_ = render_test::makeTempDir(GetParam().name);
        // Must come before the list is loaded: the test passes the bare name sheet.plist, which is
        // looked up under this root.
        engine::FileUtils::getInstance()->setResourceRoot(dir_);
        render_test::writeSolidPNG(dir_ + "sheet.png", 16, 16, engine::Color4B(0, 0, 255, 255));
    }
    void TearDown() override {
        // Both caches are singletons and each format uses the key piece.png again; a frame left
        // here could answer the next format's lookup.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::current()->clear();
    }
    std::string dir_;
};

TEST_P(SpriteFrameListTest, ReadsRectangleRotationOffsetAndSourceSize) {
    const ListFormat& list = GetParam();
    // The stream is a temporary, destroyed at the end of the statement, so the list is flushed and
    // closed before the cache opens it.
    std::ofstream(dir_ + "sheet.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        << "<key>frames</key><dict><key>piece.png</key><dict>" << list.frame << "</dict></dict>"
        << "<key>metadata</key><dict><key>format</key><integer>" << list.format
        << "</integer></dict></dict></plist>";
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile("sheet.plist");  // no texture named: sheet.png beside it
    engine::SpriteFrame* frame = cache->spriteFrameByName("piece.png");
    ASSERT_NE(frame, nullptr);
    // The rectangle stays 6 × 4 in the rotated formats as well: width and height are not swapped.
    EXPECT_EQ(frame->getRect(), engine::Rect(2, 3, 6, 4));
    EXPECT_EQ(frame->getOffset(), engine::Point(1, -2));
    // Format 0 gives the original height as -8 and still has to arrive at 8, so the sign must be
    // dropped on reading.
    EXPECT_EQ(frame->getOriginalSize(), engine::Size(10, 8));
    EXPECT_EQ(frame->isRotated(), list.format >= 2);
    // The texture's key is the full path, and pointers are compared: the frame must share the
    // cached texture, not hold a second load of the sheet.
    EXPECT_EQ(frame->getTexture(),
              engine::TextureCache::getInstance()->textureForKey(dir_ + "sheet.png"));
    // The alias must lead to the same frame object, not to an equal copy.
    if (list.format == 3) {
        EXPECT_EQ(cache->spriteFrameByName("alias.png"), frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SpriteFrameListTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpriteFrameCacheTest, IgnoresAListThatCannotBeReadAndAnUnknownFormat) {
    render_test::beginFrame();
    std::string dir = render_test::makeTempDir("bad-lists");
    engine::FileUtils::getInstance()->setResourceRoot(dir);
    // The sheet exists, so the format number 7 is what has to stop this list, not a texture that
    // can't be found.
    render_test::writeSolidPNG(dir + "odd.png", 4, 4, engine::Color4B(0, 0, 255, 255));
    std::ofstream(dir + "odd.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
           "<key>a.png</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict></dict>"
           "<key>metadata</key><dict><key>format</key><integer>7</integer></dict></dict></plist>";
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    ::testing::internal::CaptureStderr();
    cache->addSpriteFramesWithFile("missing.plist");
    cache->addSpriteFramesWithFile("odd.plist");
    std::string logged = ::testing::internal::GetCapturedStderr();
    // An absolute count, so it relies on earlier tests having emptied the shared cache.
    EXPECT_EQ(cache->frameCount(), 0u);
    EXPECT_NE(logged.find("cannot read missing.plist"), std::string::npos) << logged;
    EXPECT_NE(logged.find("unsupported sprite-frame list format 7"), std::string::npos) << logged;
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::AutoreleasePool::current()->clear();
}

}  // namespace
