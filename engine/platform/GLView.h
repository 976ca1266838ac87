// The view model: the surface's frame size in pixels, the design resolution the
// game lays itself out in, and how one maps onto the other. The drawing view of
// the renderer derives from it and does the real buffer work. Main thread only.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

enum class ResolutionPolicy : int {
    EXACT_FIT = 0,     // both axes stretched to the frame; the aspect may change
    NO_BORDER = 1,     // one scale, the larger: fills the frame, cuts off the overhang
    SHOW_ALL = 2,      // one scale, the smaller: all visible, bars where it does not fill
    FIXED_HEIGHT = 3,  // the design height fills the frame; the design width follows the frame
    FIXED_WIDTH = 4,   // the design width fills the frame; the design height follows the frame
    UNKNOWN = 5,
};

class GLView : public Ref {
public:
    static GLView* create();  // autoreleased
    ~GLView() override = default;

    // Pixels. A new frame size re-applies the design resolution; before one is set
    // the design size is the frame size.
    virtual void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return frameSize_; }

    // Ignored while the frame size, the width or the height is zero, or with UNKNOWN.
    // FIXED_HEIGHT and FIXED_WIDTH replace the free side by the frame's, rounded up.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // Pixels per design point.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The part of the design area that is on screen, in design points.
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    // Where the design area lies in the frame, in pixels, origin bottom left.
    const Rect& getViewPortRect() const { return viewPortRect_; }

    // Frame pixels (origin top left) to design points (origin bottom left), and back.
    Point convertToGL(const Point& screenPoint) const;
    Point convertToUI(const Point& glPoint) const;

    // Pixels of the shown surface per frame pixel: a window shown larger or
    // smaller than the surface the game sees. The frame keeps its size.
    void setFrameZoom(float zoom) { frameZoom_ = zoom > 0 ? zoom : 1; }
    float getFrameZoom() const { return frameZoom_; }

    virtual bool isOpenGLReady() { return false; }
    virtual void swapBuffers() {}
    // The director has ended; the view may let its surface go.
    virtual void end() {}

protected:
    GLView() = default;

private:
    void applyDesignResolution();

    Size frameSize_;
    Size requestedDesignSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::UNKNOWN;
    float scaleX_ = 1, scaleY_ = 1;
    Rect viewPortRect_;
    float frameZoom_ = 1;
};

}  // namespace engine
