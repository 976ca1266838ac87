/*
 * Compares how often the design area fits the screen's width and height, and lets the smaller
 * ratio set the scale, so the whole area stays visible and the surplus falls on one axis. Width
 * and height must be positive, because the offset is divided by the scale. The offset-only
 * function runs the same calculation, so the two cannot disagree.
 */
#include "nodes/DesignResolution.h"

#include <cmath>

namespace {

constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 960;

}  // namespace

void calcDesignResolution(int width, int height, float& scale, float& designWidth,
                          float& designHeight, engine::ResolutionPolicy& policy,
                          engine::Point& offset, engine::Size& designSize) {
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    const float sx = fw / kDesignWidth;
    const float sy = fh / kDesignHeight;
    // A 1280 x 2400 screen gives ratios 2 and 2.5: the scale is 2 and 480 pixels of height are
    // left over.
    if (sy > sx) {
        policy = engine::ResolutionPolicy::FIXED_WIDTH;
        scale = sx;
        offset = engine::Point(0, (fh - sx * kDesignHeight) * 0.5f);
    } else if (sy < sx) {
        policy = engine::ResolutionPolicy::FIXED_HEIGHT;
        scale = sy;
        offset = engine::Point((fw - sy * kDesignWidth) * 0.5f, 0);
    } else {
        policy = engine::ResolutionPolicy::SHOW_ALL;
        scale = sx;
        offset = engine::Point(0, 0);
    }
    // Turns pixels into design units: half of those 480 pixels is 240, which at scale 2 becomes
    // 120.
    offset.x /= scale;
    offset.y /= scale;
    designSize = engine::Size(kDesignWidth, kDesignHeight);
    designWidth = ceilf(fw / sx);
    designHeight = ceilf(fh / sy);
}

engine::Point designViewpoint(int width, int height) {
    float scale = 0, designWidth = 0, designHeight = 0;
    engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
    engine::Point offset;
    engine::Size designSize;
    calcDesignResolution(width, height, scale, designWidth, designHeight, policy, offset,
                         designSize);
    return offset;
}
