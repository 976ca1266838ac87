/*
 * Works out how a design area in points lies on a frame in pixels, and converts points between the
 * two. Setting the frame size or the design resolution leads to applyDesignResolution, which
 * derives the design size, scales and viewport that the other methods read. The requested design
 * size is kept apart from the derived one, so each new frame size starts from the request and not
 * from an already adjusted size.
 */
#include "engine/platform/GLView.h"

#include <algorithm>
#include <cmath>

namespace engine {

GLView* GLView::create() {
    GLView* view = new GLView();
    view->autorelease();
    return view;
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = Size(width, height);
    if (policy_ != ResolutionPolicy::UNKNOWN) {
        applyDesignResolution();
        return;
    }
    // Until a design resolution is chosen, one point is one pixel.
    designSize_ = frameSize_;
    viewPortRect_ = Rect(0, 0, width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0 || height == 0 || policy == ResolutionPolicy::UNKNOWN) return;
    requestedDesignSize_ = Size(width, height);
    policy_ = policy;
    applyDesignResolution();
}

void GLView::applyDesignResolution() {
    // Scales and viewport keep their old values; the stored request takes effect at the next
    // setFrameSize with two non-zero sides.
    if (frameSize_.width == 0 || frameSize_.height == 0) {
        designSize_ = requestedDesignSize_;
        return;
    }
    Size design = requestedDesignSize_;
    float sx = frameSize_.width / design.width;
    float sy = frameSize_.height / design.height;
    // Design 960x640 in a 1920x1080 frame gives sx 2 and sy 1.6875. NO_BORDER takes 2 for both and
    // SHOW_ALL 1.6875; FIXED_HEIGHT widens the design to ceil(1137.8) = 1138, and FIXED_WIDTH
    // lowers it to 540.
    switch (policy_) {
        case ResolutionPolicy::NO_BORDER:
            sx = sy = std::max(sx, sy);
            break;
        case ResolutionPolicy::SHOW_ALL:
            sx = sy = std::min(sx, sy);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            sx = sy;
            design.width = std::ceil(frameSize_.width / sx);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            sy = sx;
            design.height = std::ceil(frameSize_.height / sy);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::UNKNOWN:
            break;
    }
    designSize_ = design;
    scaleX_ = sx;
    scaleY_ = sy;
    float w = design.width * sx;
    float h = design.height * sy;
    // The offset is negative where the design overhangs: NO_BORDER above gives a height of 1280
    // and y = -100.
    viewPortRect_ = Rect((frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h);
}

Size GLView::getVisibleSize() const {
    if (policy_ != ResolutionPolicy::NO_BORDER) return designSize_;
    return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
}

Point GLView::getVisibleOrigin() const {
    if (policy_ != ResolutionPolicy::NO_BORDER) return Point();
    Size visible = getVisibleSize();
    // Continuing that example, 960x540 points are visible, starting at (0, 50).
    return Point((designSize_.width - visible.width) / 2,
                 (designSize_.height - visible.height) / 2);
}

Point GLView::convertToGL(const Point& screenPoint) const {
    // The y axis is flipped in frame pixels first, because the viewport's origin is measured from
    // the bottom left.
    float bottomUp = frameSize_.height - screenPoint.y;
    return Point((screenPoint.x - viewPortRect_.origin.x) / scaleX_,
                 (bottomUp - viewPortRect_.origin.y) / scaleY_);
}

Point GLView::convertToUI(const Point& glPoint) const {
    float bottomUp = glPoint.y * scaleY_ + viewPortRect_.origin.y;
    return Point(glPoint.x * scaleX_ + viewPortRect_.origin.x, frameSize_.height - bottomUp);
}

}  // namespace engine
