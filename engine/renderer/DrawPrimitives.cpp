/*
 * Draws points, lines, polygons and rectangles at once from vertices in client memory. The public
 * calls turn their shape into a flat x, y list for drawArrays, which has prepare set up program,
 * uniforms and blending before it issues the GL call. Program, draw colour and point size are
 * shared by all callers and persist between draws.
 */
#include "engine/renderer/DrawPrimitives.h"

#include <vector>

#include <GLES2/gl2.h>

#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"

namespace engine {

namespace {

GLProgram* program = nullptr;
Color4F drawColor(1, 1, 1, 1);
float pointSize = 1;

// Looks the program up when there is none or its GL name is 0, so a draw works before init() and
// after free(). False means nothing may be drawn.
bool prepare(const Color4F& color) {
    if (!program || !program->getProgram()) DrawPrimitives::init();
    if (!program || !program->getProgram()) return false;
    // Has to come before the uniforms, which GL sets on the program in use, and before the blend
    // change, since it flushes the waiting quads.
    program->use();
    program->setUniformsForBuiltins();
    // The colour is premultiplied here so that it blends like every other draw.
    program->setUniformLocationWith4f(program->getUniformLocationForName(kUniformColor),
                                      color.r * color.a, color.g * color.a, color.b * color.a,
                                      color.a);
    program->setUniformLocationWith1f(program->getUniformLocationForName(kUniformPointSize),
                                      pointSize);
    GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::enableVertexAttribs(kVertexAttribFlagPosition);
    return true;
}

void drawArrays(GLenum mode, const std::vector<GLfloat>& vertices, const Color4F& color) {
    if (vertices.empty() || !prepare(color)) return;
    // With a buffer bound, GL would read the pointer below as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
    RenderCounters::countDrawCall();
    // Two floats make a vertex: a line's four floats give a count of 2.
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 2));
    QEV_CHECK_GL_ERROR("engine/renderer/DrawPrimitives");
}

}  // namespace

void DrawPrimitives::init() {
    program = ShaderCache::getInstance()->programForKey(kShaderPositionUColor);
}

void DrawPrimitives::free() {
    program = nullptr;
}

void DrawPrimitives::setDrawColor4F(float r, float g, float b, float a) {
    drawColor = Color4F(r, g, b, a);
}

void DrawPrimitives::setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    drawColor = Color4F(Color4B(r, g, b, a));
}

Color4F DrawPrimitives::getDrawColor() {
    return drawColor;
}

void DrawPrimitives::setPointSize(float size) {
    pointSize = size;
}

void DrawPrimitives::setLineWidth(float width) {
    // Goes straight to GL with no copy kept here, unlike colour and point size, so a new context
    // starts at GL's own width.
    glLineWidth(width);
}

void DrawPrimitives::drawPoint(const Point& point) {
    drawArrays(GL_POINTS, {point.x, point.y}, drawColor);
}

void DrawPrimitives::drawLine(const Point& origin, const Point& destination) {
    drawArrays(GL_LINES, {origin.x, origin.y, destination.x, destination.y}, drawColor);
}

void DrawPrimitives::drawPoly(const Point* points, unsigned int count, bool closed) {
    if (!points || count == 0) return;
    std::vector<GLfloat> vertices;
    vertices.reserve(count * 2);
    for (unsigned int i = 0; i < count; ++i) {
        vertices.push_back(points[i].x);
        vertices.push_back(points[i].y);
    }
    drawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, drawColor);
}

void DrawPrimitives::drawRect(const Point& origin, const Point& destination) {
    // In order around the edge, so that the loop has no diagonal: (0,0) and (4,2) give (0,0),
    // (4,0), (4,2), (0,2).
    const Point corners[] = {origin, Point(destination.x, origin.y), destination,
                             Point(origin.x, destination.y)};
    drawPoly(corners, 4, true);
}

void DrawPrimitives::drawSolidRect(const Point& origin, const Point& destination,
                                   const Color4F& color) {
    // A strip needs zigzag order instead: (0,0), (4,0), (0,2), (4,2) makes two triangles sharing
    // the diagonal. The draw colour is not used.
    drawArrays(GL_TRIANGLE_STRIP,
               {origin.x, origin.y, destination.x, origin.y, origin.x, destination.y, destination.x,
                destination.y},
               color);
}

}  // namespace engine
