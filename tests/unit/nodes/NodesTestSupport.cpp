/*
 * Gives the node tests one shared EGL view, frames they can read back, and small generated images
 * and frame lists. useScreen has to succeed before renderFrame is called, because that takes its
 * view from the director and needs a current GL context. endScene takes the view away again when a
 * scene was running, so each test starts with useScreen.
 */
#include "NodesTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/platform/EGLView.h"
#include "engine/renderer/FrameRenderer.h"
#include "nodes/DesignResolution.h"

namespace nodes_test {

namespace {

engine::EGLView* sharedView() {
    // The initialiser runs once, so a failed attempt is remembered as null and later calls fail
    // too instead of trying again.
    static engine::EGLView* view = [] {
        engine::EGLView* made = engine::EGLView::create(640, 960);
        if (made) {
            // Held for the life of the process; endScene drains the autorelease pool after each
            // test, and the view must survive that.
            made->retain();
            engine::EGLView::setSharedView(made);
        }
        return made;
    }();
    return view;
}

}  // namespace

bool useScreen(int width, int height) {
    engine::EGLView* view = sharedView();
    if (!view) return false;
    // The context must be current before the GL defaults are set below.
    view->makeCurrent();
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    float scale = 0, designWidth = 0, designHeight = 0;
    engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
    engine::Point offset;
    engine::Size design;
    // Fills scale, design size, policy and offset from the frame size; only the design size and
    // the policy are used here.
    calcDesignResolution(width, height, scale, designWidth, designHeight, policy, offset, design);
    view->setDesignResolutionSize(designWidth, designHeight, policy);
    engine::Director::getInstance()->setOpenGLView(view);
    engine::FrameRenderer::setGLDefaults();
    return true;
}

void writeSolidPNG(const std::string& path, int w, int h, engine::Color4B color) {
    // Widened to size_t before multiplying, so the product is not computed in int. A 2 x 3 image
    // takes 24 bytes.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = color.r;
        rgba[i + 1] = color.g;
        rgba[i + 2] = color.b;
        rgba[i + 3] = color.a;
    }
    engine::Image image;
    image.initWithRawData(rgba.data(), w, h, false);
    image.saveToPNG(path);
}

void writeFrameList(const std::string& path, const std::string& texture,
                    const std::vector<FrameEntry>& frames, int textureWidth, int textureHeight) {
    std::ofstream out(path, std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
        << "<key>frames</key><dict>\n";
    for (const FrameEntry& f : frames) {
        // Offset 0 and a source rectangle equal to the whole size describe a frame with nothing
        // trimmed away.
        out << "<key>" << f.name << "</key><dict>"
            << "<key>frame</key><string>{{" << f.x << "," << f.y << "},{" << f.w << "," << f.h
            << "}}</string><key>offset</key><string>{0,0}</string>"
            << "<key>rotated</key><false/>"
            << "<key>sourceColorRect</key><string>{{0,0},{" << f.w << "," << f.h << "}}</string>"
            << "<key>sourceSize</key><string>{" << f.w << "," << f.h << "}</string></dict>\n";
    }
    out << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
        << "<key>textureFileName</key><string>" << texture << "</string>"
        << "<key>size</key><string>{" << textureWidth << "," << textureHeight
        << "}</string></dict></dict></plist>\n";
}

engine::Image renderFrame() {
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    engine::FrameRenderer::beginFrame(view);
    // With no running scene the result is just the cleared frame.
    if (engine::Scene* scene = director->getRunningScene()) scene->visit();
    engine::FrameRenderer::endFrame();
    engine::Image image;
    // Reads the frame size in pixels, not the design size.
    image.initWithFramebuffer(0, 0, static_cast<int>(view->getFrameSize().width),
                              static_cast<int>(view->getFrameSize().height));
    return image;
}

engine::Color4B pixelAt(const engine::Image& frame, int x, int y) {
    // Image rows start at the top, so y is turned over: in a frame 960 high, y = 300 is row 659.
    const unsigned char* p = frame.pixelAt(x, frame.getHeight() - 1 - y);
    return engine::Color4B(p[0], p[1], p[2], p[3]);
}

bool near(const engine::Color4B& a, const engine::Color4B& e, int tolerance) {
    return std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance &&
           std::abs(a.b - e.b) <= tolerance;
}

void endScene() {
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene()) {
        // The view is detached before the director ends, since the next test uses the same one;
        // the loop then turns once more after end.
        director->setOpenGLView(nullptr);
        director->end();
        director->mainLoop();
    }
    engine::AutoreleasePool::current()->clear();
}

}  // namespace nodes_test
