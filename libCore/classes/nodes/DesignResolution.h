// Fits the portrait 640 x 960 design area to a screen, for start-up and for the
// nodes that place themselves on the design area.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/platform/GLView.h"

// offset is half the surplus screen beyond the design area, in design units.
void calcDesignResolution(int width, int height, float& scale, float& designWidth,
                          float& designHeight, engine::ResolutionPolicy& policy,
                          engine::Point& offset, engine::Size& designSize);
// The offset of calcDesignResolution alone.
engine::Point designViewpoint(int width, int height);
