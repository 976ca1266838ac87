// Immediate outlines in the current model-view space, in the draw colour, with
// the uniform-colour program. GL thread only.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class DrawPrimitives {
public:
    // Looks the program up again; after the shaders were reloaded.
    static void init();
    static void free();

    // Straight alpha, 0..1; the default is opaque white.
    static void setDrawColor4F(float r, float g, float b, float a);
    static void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    static Color4F getDrawColor();
    static void setPointSize(float size);
    static void setLineWidth(float width);

    static void drawPoint(const Point& point);
    static void drawLine(const Point& origin, const Point& destination);
    // A closed polygon joins the last point back to the first.
    static void drawPoly(const Point* points, unsigned int count, bool closed);
    // The outline of the rectangle with these opposite corners.
    static void drawRect(const Point& origin, const Point& destination);
    static void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color);
};

}  // namespace engine
