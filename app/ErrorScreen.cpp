#include "app/ErrorScreen.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/platform/EGLView.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptCalls.h"

namespace ErrorScreen {

namespace {

engine::EGLView* target = nullptr;
std::string shown;      // the whole text of the error on the page
std::string firstLine;  // its message
engine::LabelTTF* page = nullptr;
float pageWidth = 0;  // the frame width the page was laid out for
float pageHeight = 0;

const char kHelp[] = "Press F5 or save a file to reload, Escape to quit.";

// "error loading module ..." puts the place on its second line.
std::string messageOf(const std::string& text) {
    std::string all = text;
    const size_t detail = all.find(" :\n\t");
    if (all.rfind("error loading module ", 0) == 0 && detail != std::string::npos) {
        all = all.substr(detail + 4);
    }
    return all.substr(0, all.find('\n'));
}

void onError(const std::string& text) {
    if (!shown.empty()) return;  // the first error is the one to fix
    shown = text;
    firstLine = messageOf(text);
    engine::platformLog(engine::LogPriority::Info, "qev", "error screen: %s", firstLine.c_str());
}

void layOut(const engine::Size& frame) {
    if (page && pageWidth == frame.width && pageHeight == frame.height) return;
    if (page) page->release();
    page = nullptr;
    pageWidth = frame.width;
    pageHeight = frame.height;
    std::string text = "Script error\n\n" + shown;
    // Tabs of the traceback become indents the font can show.
    for (size_t at = text.find('\t'); at != std::string::npos; at = text.find('\t', at)) {
        text.replace(at, 1, "    ");
    }
    text += "\n\n";
    text += kHelp;
    const float margin = 16;
    const float size = std::max(10.0f, std::min(20.0f, frame.width / 34));
    page = engine::LabelTTF::create(text, "DejaVu Sans", size,
                                    engine::Size(frame.width - 2 * margin, 0),
                                    engine::TextAlignment::LEFT);
    if (!page) return;
    page->retain();
    page->setAnchorPoint(engine::Point(0, 1));
    page->setPosition(engine::Point(margin, frame.height - margin));
}

// Over whatever the frame drew: the whole surface, in its pixels.
void draw() {
    if (shown.empty() || !target) return;
    const engine::Size& frame = target->getFrameSize();
    const float zoom = target->getFrameZoom();
    glViewport(0, 0, static_cast<GLsizei>(frame.width * zoom),
               static_cast<GLsizei>(frame.height * zoom));
    glClearColor(0.35f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    engine::MatrixStack::setProjection2D(frame);
    layOut(frame);
    if (page) page->visit();
    // The page's quads wait in the batch like any frame's: drawn before the swap.
    engine::FrameRenderer::endFrame();
}

}  // namespace

void install(engine::EGLView* view) {
    target = view;
    engine::LuaStack::setErrorListener(onError);
    engine::LuaStack::setRepeatsFolded(true);
    engine::holdFailingTimers(true);
    if (view) view->setBeforeSwap(draw);
}

bool isShown() {
    return !shown.empty();
}

std::string message() {
    return firstLine;
}

void clear() {
    engine::LuaStack::flushRepeats();
    engine::releaseHeldTimers();
    shown.clear();
    firstLine.clear();
    if (page) page->release();
    page = nullptr;
}

}  // namespace ErrorScreen
