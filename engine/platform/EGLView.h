// The drawing view: an EGL pbuffer of the frame size with an OpenGL ES 2
// context, on Mesa's surfaceless platform, so the engine renders headless; or
// a window's surface and context made by the windowing library and taken over,
// on EGL or on another window system's GL binding (GLX).
// The context is current on the thread that created the view (the GL thread),
// until that thread lets it go for another to make it current.
#pragma once

#include <EGL/egl.h>

#include <functional>

#include "engine/platform/GLView.h"

namespace engine {

class EGLView : public GLView {
public:
    // Autoreleased; null (and a log line naming the EGL step and its error) when
    // no context can be made.
    static EGLView* create(float frameWidth, float frameHeight);
    // Takes over the window's ES 2 context current on this thread, through EGL
    // or another binding; `present` shows a drawn frame in the window. The
    // window owns its surface and context: a new frame size leaves them as they
    // are, and they are never re-created or made current on another thread here.
    static EGLView* adoptCurrent(float frameWidth, float frameHeight,
                                 std::function<void()> present);
    // Starts initialising the headless display (loading and setting up the GL
    // driver, most of a first create()'s time) on a worker thread, so that it
    // runs while the host does its other start-up work; create() waits for it.
    // Once per process; any thread.
    static void initialiseDisplayAside();
    // The view made by the host's first native init, or null; retained by itself.
    static EGLView* getSharedView();
    static void setSharedView(EGLView* view);
    ~EGLView() override;

    // A new size re-creates the pbuffer; the context and its objects stay.
    void setFrameSize(float width, float height) override;
    bool isOpenGLReady() override { return context_ != EGL_NO_CONTEXT || foreign_; }
    void swapBuffers() override;
    // Drawn over each frame just before it is shown (an overlay of the host's).
    void setBeforeSwap(std::function<void()> draw) { beforeSwap_ = std::move(draw); }
    void drawBeforeSwap() {
        if (beforeSwap_) beforeSwap_();
    }
    bool isWindow() const { return window_; }
    void end() override;

    // Drops the context and makes a new one, as when the device loses the
    // surface: every GL object made so far is gone and must be rebuilt. False,
    // with nothing done, for a window context EGL does not know.
    bool recreateContext();
    bool makeCurrent();
    // Leaves the context current on no thread, so that another can take it.
    void releaseCurrent();

private:
    EGLView() = default;
    bool initDisplay();
    bool createSurface();
    bool createContext();
    void destroySurfaceAndContext();

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool window_ = false;
    // A window context EGL does not know: only `present_` reaches it.
    bool foreign_ = false;
    std::function<void()> present_;
    std::function<void()> beforeSwap_;
};

}  // namespace engine
