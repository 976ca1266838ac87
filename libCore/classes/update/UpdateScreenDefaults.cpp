/*
 * Gives the update screen something to show when its art is not shipped. loadFrames fills the
 * shared sprite frame cache from the plists or with plain rectangles under fixed names, and
 * defaultBackground draws a gradient. What was replaced is noted through substituted, and report
 * logs the list once, so it belongs after the other two: a note made after that log line is not
 * written. The list and the flag have no lock, so these calls belong on one thread.
 */
#include "update/UpdateScreenDefaults.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextRenderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace {

// A static inside the function is built on first use, so a note can be made at any time without
// depending on the order in which globals are initialised.
std::vector<std::string>& substitutes() {
    static std::vector<std::string> names;
    return names;
}

// Set when a list has been logged and not cleared afterwards: one warning per process.
bool reported = false;

using Rgba = UpdateScreenDefaults::Rgba;

// Light enough behind the status line's black text to read (WCAG 4.5:1 and more).
constexpr Rgba kBackgroundTop = {214, 226, 240, 255};
// The share of brightness lost over the full height: the last row keeps about 0.75 of the top
// colour.
constexpr float kBackgroundShade = 0.25f;
constexpr int kBackgroundWidth = 640;
constexpr int kBackgroundHeight = 960;

// Row y of a rectangle of `height` rows, darker towards the bottom by `shade` (0: flat).
Rgba shaded(Rgba top, float shade, int y, int height) {
    // height must not be 0. The casts cut fractions off: for the background's row 480 of 960, k is
    // 0.875 and 214, 226, 240 become 187, 197, 210. Alpha is not scaled, so shading does not
    // change how opaque a row is.
    const float k = 1.0f - shade * static_cast<float>(y) / static_cast<float>(height);
    return {static_cast<unsigned char>(top.r * k), static_cast<unsigned char>(top.g * k),
            static_cast<unsigned char>(top.b * k), top.a};
}

// A filled rectangle, shaded as above, with straight alpha; kept for a
// re-created GL context.
engine::Texture2D* shape(int width, int height, Rgba top, float shade) {
    // The cast comes first so that the whole product is computed in size_t; the background takes
    // 640 * 960 * 4 = 2457600 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const Rgba row = shaded(top, shade, y, height);
        for (int x = 0; x < width; ++x) {
            // Rows lie one after another without padding, four bytes to a pixel: x 2, y 1 at width
            // 640 starts at byte (640 + 2) * 4 = 2568.
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = row.r;
            p[1] = row.g;
            p[2] = row.b;
            p[3] = row.a;
        }
    }
    engine::Image image;
    if (!image.initWithRawData(pixels.data(), width, height, false)) return nullptr;
    // The reference from new is held here: a failure releases it at once, success hands it to
    // autorelease. A caller gets a texture it does not own and has to pass it on or retain it
    // before the pool is drained.
    auto* texture = new engine::Texture2D();
    if (!texture->initWithImage(&image)) {
        texture->release();
        return nullptr;
    }
    texture->keepImageForReload(image);
    texture->autorelease();
    return texture;
}

// Registers one flat rectangle (shade 0) whose frame covers the whole texture. When the texture or
// the frame cannot be made, the name stays unregistered and the caller is not told.
void addFrame(const char* name, int width, int height, Rgba colour) {
    engine::Texture2D* texture = shape(width, height, colour, 0);
    if (!texture) return;
    engine::SpriteFrame* frame = engine::SpriteFrame::createWithTexture(
        texture, engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    if (frame) engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
}

bool shipped(const char* file) {
    return engine::FileUtils::getInstance()->isFileExist(file);
}

}  // namespace

void UpdateScreenDefaults::loadFrames() {
    if (!shipped("font/hbgz.TTF")) {
        // No font is loaded here; the system font's file is looked up only so that the log can
        // name it.
        const std::string font = engine::TextRenderer::systemFontFile();
        substituted("font/hbgz.TTF (" +
                    (font.empty() ? std::string("no system font either") : font) + ")");
    }
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    // Either the plist or the rectangles supply the bar, not both. The fill is smaller than its
    // background: centred, 576 by 14 in 620 by 44 leaves 22 at each side and 15 above and below.
    if (shipped("img/ui/loadingform.plist")) {
        frames->addSpriteFramesWithFile("img/ui/loadingform.plist");
    } else {
        addFrame("loadingform_progressbg.png", 620, 44, {40, 40, 48, 255});
        addFrame("loadingform_progress.png", 576, 14, {90, 170, 250, 255});
        substituted("img/ui/loadingform.plist (progress bar)");
    }
    if (shipped("img/effect/loading.plist")) {
        frames->addSpriteFramesWithFile("img/effect/loading.plist");
    } else {
        // No frame is added in this case, so code that plays the animation has to cope with
        // finding none.
        substituted("img/effect/loading.plist (busy animation: none)");
    }
    if (shipped("img/ui/netloadingform.plist")) {
        frames->addSpriteFramesWithFile("img/ui/netloadingform.plist");
    } else {
        // Black at alpha 160 of 255, about 63 percent, so what lies beneath still shows through.
        addFrame("netloadingform_bg.png", 160, 160, {0, 0, 0, 160});
        substituted("img/ui/netloadingform.plist (busy overlay)");
    }
}

// Null has two meanings: the picture is shipped and should be used, or the gradient's texture
// could not be made. The note is added only once the texture exists.
engine::Sprite* UpdateScreenDefaults::defaultBackground() {
    const char* const file = "img/ui/startgame/bkgrnd.jpg";
    if (shipped(file)) return nullptr;
    engine::Texture2D* texture =
        shape(kBackgroundWidth, kBackgroundHeight, kBackgroundTop, kBackgroundShade);
    if (!texture) return nullptr;
    substituted(std::string(file) + " (a plain gradient)");
    return engine::Sprite::createWithTexture(texture);
}

// Uses the same calculation as the pixels of the gradient, so the result matches what is drawn.
// row runs from 0, giving 214, 226, 240, to backgroundRows() - 1, giving 160, 169, 180.
UpdateScreenDefaults::Rgba UpdateScreenDefaults::backgroundColour(int row) {
    return shaded(kBackgroundTop, kBackgroundShade, row, kBackgroundHeight);
}

int UpdateScreenDefaults::backgroundRows() {
    return kBackgroundHeight;
}

// The result is a string literal: valid for the whole run and not to be freed. The texts hold
// printf placeholders, so an edit must keep their kind and order: "Downloading %s  %.1f%%" takes a
// string, then a floating-point number, and %% prints one percent sign. Keys are matched by
// spelling, and JSON allows no comma after the last entry.
const char* UpdateScreenDefaults::englishTexts() {
    return "{\n"
           "    \"Upgrade_CheckNewVersion\": \"Checking for a new version...\",\n"
           "    \"Upgrade_GetVersionDetail\": \"Fetching the update list...\",\n"
           "    \"Upgrade_UpgradeTotalPackageSize\": \"Update size: %s\",\n"
           "    \"Upgrade_Downloading\": \"Downloading %s  %.1f%%\",\n"
           "    \"Upgrade_UpdateLibrary\": \"Installing the update...\",\n"
           "    \"Upgrade_LoadingGame\": \"Loading the game...\",\n"
           "    \"Upgrade_FailedInfo\": \"The update stopped. Touch the screen to try again.\",\n"
           "    \"Upgrade_FailedMsg\": \"Update failed\",\n"
           "    \"Upgrade_FailedUpgrade\": \"The update could not be installed.\",\n"
           "    \"Upgrade_ErrorNetwork\": \"The update server cannot be reached.\",\n"
           "    \"Upgrade_ErrorData\": \"The update server sent data that cannot be read.\",\n"
           "    \"Upgrade_InvalidVersion\": \"This version is newer than the server's.\",\n"
           "    \"Upgrade_ErrorCreateDirectory\": \"The download folder cannot be created.\",\n"
           "    \"Upgrade_FailedDownload\": \"A download failed.\",\n"
           "    \"Upgrade_DownaldFileInvalid\": \"A downloaded file is damaged.\",\n"
           "    \"Upgrade_WifiToRetry\": \"Connect to Wi-Fi and touch the screen to update.\",\n"
           "    \"Upgrade_UpgradeClientInfo\": \"Please install the new version of the app.\",\n"
           "    \"Upgrade_QuestNewVersionMsg\": \"A new version is available. Update now?\",\n"
           "    \"Upgrade_QuestNewVersionTitle\": \"New version\",\n"
           "    \"Upgrade_QuestNewVerClientMsg\": \"A new version of the app is available. Get it "
           "now?\",\n"
           "    \"Upgrade_QuestClientMsg\": \"Open the download page of the new app?\",\n"
           "    \"Upgrade_ClientOldMsg\": \"This app is too old. Please install the new "
           "version.\",\n"
           "    \"Upgrade_QuestClientTitle\": \"New app\",\n"
           "    \"Upgrade_QuestWifiMsg\": \"You are not on Wi-Fi. Download anyway?\",\n"
           "    \"Upgrade_QuestWifiTitle\": \"No Wi-Fi\",\n"
           "    \"Upgrade_TestUpdateModeRequest\": \"Use the test update channel?\",\n"
           "    \"Upgrade_TestUpdateModeRequestTitle\": \"Test mode\"\n"
           "}\n";
}

void UpdateScreenDefaults::substituted(const std::string& what) {
    // Whole texts are compared, so running loadFrames again with the same outcome adds nothing,
    // and the order of first notes is kept.
    for (const std::string& name : substitutes()) {
        if (name == what) return;
    }
    substitutes().push_back(what);
}

void UpdateScreenDefaults::report() {
    // An empty list returns before the flag is set, so a call made too early does not use up the
    // single report.
    if (reported || substitutes().empty()) return;
    reported = true;
    std::string names;
    for (const std::string& name : substitutes()) names += (names.empty() ? "" : ", ") + name;
    engine::platformLog(engine::LogPriority::Warn, "update",
                        "the update screen uses plain defaults for what the release lacks: %s",
                        names.c_str());
}
