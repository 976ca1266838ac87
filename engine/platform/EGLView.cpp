/*
 * Gives the engine an OpenGL ES 2 context through EGL, either its own with an offscreen pbuffer or
 * one a window library has already made current. create() goes through display, context, surface
 * and makeCurrent() in that order, each step needing the one before. adoptCurrent() takes over
 * what is current instead, and the flags window_ and foreign_ then steer what later calls may
 * create or destroy. The display can be initialised early on a worker thread, and initDisplay()
 * waits for that worker before touching it.
 */
#include "engine/platform/EGLView.h"

#include <EGL/eglext.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/base/Log.h"

namespace engine {

namespace {

// Holds a reference, taken and given back by setSharedView().
EGLView* sharedView = nullptr;

EGLDisplay surfacelessDisplay() {
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// The display's initialisation on a worker; never destroyed, as the worker may
// still run when the process exits.
struct DisplayAside {
    // Guards both flags, which the worker and the waiting thread share.
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false;
    bool done = false;
};

DisplayAside& displayAside() {
    static auto* aside = new DisplayAside();
    return *aside;
}

void waitForDisplayAside() {
    DisplayAside& aside = displayAside();
    std::unique_lock<std::mutex> lock(aside.mutex);
    // Passes at once when no worker was ever started; otherwise it blocks until the worker is
    // done, whether or not it succeeded.
    aside.finished.wait(lock, [&] { return !aside.started || aside.done; });
}

// Returns false so that a step can log and fail in one statement. It must run right after the
// failing call, as another EGL call would replace the error code.
bool failed(const char* step) {
    log("EGLView: %s failed (EGL error 0x%04X)", step, eglGetError());
    return false;
}

}  // namespace

EGLView* EGLView::create(float frameWidth, float frameHeight) {
    auto* view = new EGLView();
    // The base version only, as there is no surface to rebuild yet; createSurface() reads this
    // size later.
    view->GLView::setFrameSize(frameWidth, frameHeight);
    if (!view->initDisplay() || !view->createContext() || !view->createSurface() ||
        !view->makeCurrent()) {
        // The destructor cleans up whatever the completed steps had made.
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

EGLView* EGLView::adoptCurrent(float frameWidth, float frameHeight, std::function<void()> present) {
    auto* view = new EGLView();
    view->GLView::setFrameSize(frameWidth, frameHeight);
    // Marks the surface as the window's, so it is neither destroyed nor resized here.
    view->window_ = true;
    view->present_ = std::move(present);
    view->context_ = eglGetCurrentContext();
    if (view->context_ == EGL_NO_CONTEXT) {
        // Made through GLX, say: the window library presents it, and EGL has
        // nothing to hold.
        view->foreign_ = true;
        view->autorelease();
        return view;
    }
    view->display_ = eglGetCurrentDisplay();
    view->surface_ = eglGetCurrentSurface(EGL_DRAW);
    EGLint id = 0, count = 0;
    if (view->surface_ == EGL_NO_SURFACE ||
        !eglQueryContext(view->display_, view->context_, EGL_CONFIG_ID, &id)) {
        failed("eglGetCurrentSurface (no window surface current)");
        // The handles are forgotten before the release, so the destructor does not destroy a
        // context this view failed to adopt.
        view->context_ = EGL_NO_CONTEXT;
        view->surface_ = EGL_NO_SURFACE;
        view->display_ = EGL_NO_DISPLAY;
        view->release();
        return nullptr;
    }
    // An id names one configuration, so this finds the one the context was made with. It is needed
    // only to make a new context later, which is why a failure is logged and the view still
    // returned.
    const EGLint byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
    if (!eglChooseConfig(view->display_, byId, &view->config_, 1, &count) || count < 1) {
        failed("eglChooseConfig(window)");
    }
    view->autorelease();
    return view;
}

void EGLView::initialiseDisplayAside() {
    DisplayAside& aside = displayAside();
    {
        std::lock_guard<std::mutex> lock(aside.mutex);
        // Later calls do nothing, so at most one worker is started.
        if (aside.started) return;
        aside.started = true;
    }
    auto initialise = [&aside] {
        // A failure is seen and reported by create(), which initialises again.
        EGLDisplay display = surfacelessDisplay();
        // Runs without the lock, which is taken only to publish the result.
        if (display != EGL_NO_DISPLAY) eglInitialize(display, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(aside.mutex);
        aside.done = true;
        aside.finished.notify_all();
    };
    try {
        std::thread(initialise).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(aside.mutex);
        // No worker came up, so the work is marked done; otherwise waitForDisplayAside() would
        // block for good. create() then initialises the display itself.
        aside.done = true;
    }
}

EGLView* EGLView::getSharedView() {
    return sharedView;
}

void EGLView::setSharedView(EGLView* view) {
    assignRetained(sharedView, view);
}

EGLView::~EGLView() {
    destroySurfaceAndContext();
    // The display is shared by every view of the process, so it stays initialised.
}

bool EGLView::initDisplay() {
    waitForDisplayAside();
    display_ = surfacelessDisplay();
    if (display_ == EGL_NO_DISPLAY) return failed("eglGetPlatformDisplay(surfaceless)");
    EGLint major = 0, minor = 0;
    // Initialising a display again is allowed by EGL and only returns its version, so this works
    // after the worker and for a second view.
    if (!eglInitialize(display_, &major, &minor)) return failed("eglInitialize");
    // The sizes are minimums: at least 8 bits a colour channel and 16 of depth.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 16,
                                 EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display_, attributes, &config_, 1, &count) || count < 1) {
        return failed("eglChooseConfig");
    }
    // Must come before eglCreateContext, which makes a context for the API bound on the calling
    // thread.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return failed("eglBindAPI");
    return true;
}

bool EGLView::createContext() {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // Shares no objects with another context, so textures, buffers and programs start out empty.
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) return failed("eglCreateContext");
    return true;
}

bool EGLView::createSurface() {
    // A window's surface is reused, never made here.
    if (window_) return surface_ != EGL_NO_SURFACE;
    const Size& frame = getFrameSize();
    // Fractions are cut off and each side is at least 1: 640.7 gives 640, and 0 gives 1.
    const EGLint attributes[] = {
        EGL_WIDTH, frame.width > 1 ? static_cast<EGLint>(frame.width) : 1, EGL_HEIGHT,
        frame.height > 1 ? static_cast<EGLint>(frame.height) : 1, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config_, attributes);
    if (surface_ == EGL_NO_SURFACE) return failed("eglCreatePbufferSurface");
    return true;
}

bool EGLView::makeCurrent() {
    // The window library looks after a context EGL does not know.
    if (foreign_) return true;
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) return failed("eglMakeCurrent");
    return true;
}

void EGLView::releaseCurrent() {
    // Leaves the thread alone when another view's context is current.
    if (display_ != EGL_NO_DISPLAY && eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

void EGLView::destroySurfaceAndContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    // EGL puts off destroying a context or surface that is still current, so it is unbound first.
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // A window's surface lives as long as the window.
    if (surface_ != EGL_NO_SURFACE && !window_) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (!window_) surface_ = EGL_NO_SURFACE;
    // Cleared so that the destructor, running after end(), does not destroy the context twice.
    context_ = EGL_NO_CONTEXT;
}

void EGLView::setFrameSize(float width, float height) {
    GLView::setFrameSize(width, height);
    // A window resizes its own surface, and before create() has finished there is nothing to
    // rebuild.
    if (window_ || display_ == EGL_NO_DISPLAY || context_ == EGL_NO_CONTEXT) return;
    if (surface_ != EGL_NO_SURFACE) {
        // A pbuffer cannot change size, so a new one replaces it. The context stays, and with it
        // the loaded textures and programs.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display_, surface_);
        surface_ = EGL_NO_SURFACE;
    }
    if (createSurface()) makeCurrent();
}

void EGLView::swapBuffers() {
    // Comes first so that what it draws is part of the frame being shown.
    drawBeforeSwap();
    // The window library's own present function takes precedence over EGL's swap.
    if (present_) {
        present_();
    } else if (surface_ != EGL_NO_SURFACE) {
        eglSwapBuffers(display_, surface_);
    }
}

void EGLView::end() {
    destroySurfaceAndContext();
}

bool EGLView::recreateContext() {
    // There is no EGL context here to make again.
    if (foreign_) return false;
    destroySurfaceAndContext();
    // The display and configuration are kept from before. The new context is empty, so GL objects
    // must be loaded again after this succeeds.
    return createContext() && createSurface() && makeCurrent();
}

}  // namespace engine
