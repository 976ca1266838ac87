/*
 * Gathers consecutive quads that share program, texture, blending, uniforms and projection, and
 * draws them together. add() moves each quad's corners through its model-view on the CPU, so quads
 * with different transforms fit in one draw; when something shared differs, it draws the current
 * run first and then starts another, which keeps the drawing order. Everything lives in one static
 * run, and pending_ tells whether its settings are valid. Quads still pending reach GL only once
 * draw() runs.
 */
#include "engine/renderer/QuadBatch.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderConstants.h"

namespace engine {

namespace {

// 16-bit indices reach 65,536 vertices: longer runs draw in several calls.
constexpr unsigned int kQuadsPerCall = 65536 / 4;

// Kept between draws, so its vectors reuse their memory. While pending_ is 0 its contents are
// leftovers that the next add() replaces.
struct Run {
    GLProgram* program = nullptr;
    GLuint texture = 0;
    BlendFunc blend;
    Matrix4 projection;
    unsigned int projectionChanges = 0;
    bool withAttributes = false;
    std::vector<V3F_C4B_T2F_Quad> quads;
    // Per vertex, beside quads: the quad attributes of each corner.
    std::vector<float> attributes;
};

// Floats per vertex: each quad attribute is a vector of four.
constexpr std::size_t kAttributeFloats = QuadBatch::kQuadAttributes * 4;

Run& run() {
    static Run instance;
    return instance;
}

const std::vector<GLushort>& indices() {
    static const std::vector<GLushort> list = [] {
        std::vector<GLushort> made(kQuadsPerCall * 6);
        for (unsigned int q = 0; q < kQuadsPerCall; ++q) {
            // The last quad, 16383, starts at 65532, so its highest index is 65535, the largest a
            // GLushort holds.
            const GLushort first = static_cast<GLushort>(q * 4);
            // tl, bl, tr and tr, bl, br: the strip's two triangles.
            const GLushort six[6] = {first,
                                     static_cast<GLushort>(first + 1),
                                     static_cast<GLushort>(first + 2),
                                     static_cast<GLushort>(first + 2),
                                     static_cast<GLushort>(first + 1),
                                     static_cast<GLushort>(first + 3)};
            std::memcpy(&made[q * 6], six, sizeof six);
        }
        return made;
    }();
    return list;
}

// The indices never change: one element buffer serves every run, made again
// with a new context. The driver then neither copies nor scans them per draw.
GLuint indexBuffer() {
    static GLuint buffer = 0;
    // Differs from the starting count of 0, so the first call makes the buffer.
    static unsigned int generation = ~0u;
    if (generation != GLStateCache::contextGeneration()) {
        // A lost context took the old name with it.
        glGenBuffers(1, &buffer);
        GLStateCache::bindElementArrayBuffer(buffer);
        const std::vector<GLushort>& list = indices();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.size() * sizeof(GLushort)), list.data(),
                     GL_STATIC_DRAW);
        generation = GLStateCache::contextGeneration();
    }
    return buffer;
}

// Takes the matrix as affine: the bottom row isn't read and w counts as 1.
inline void through(const float* m, V3F_C4B_T2F& out, const V3F_C4B_T2F& in) {
    const Vertex3F& v = in.vertices;
    out.vertices.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
    out.vertices.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
    out.vertices.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
    out.colors = in.colors;
    out.texCoords = in.texCoords;
}

}  // namespace

unsigned int QuadBatch::pending_ = 0;
// Borrowed, not copied: the object must stay alive and keep its values until the run is drawn.
const QuadBatch::Uniforms* QuadBatch::uniforms_ = nullptr;

void QuadBatch::add(const V3F_C4B_T2F_Quad& quad, const Matrix4& modelView, GLProgram* program,
                    GLuint texture, const BlendFunc& blend, const Uniforms* uniforms,
                    const float* attributes) {
    Run& r = run();
    const unsigned int projectionChanges = MatrixStack::projectionChanges();
    const bool withAttributes = attributes != nullptr;
    if (pending_) {
        // Uniforms match if they are the same object, both null, or two objects that call
        // themselves equal. Null never matches an object.
        bool same = r.program == program && r.texture == texture && r.blend == blend &&
                    r.withAttributes == withAttributes &&
                    (uniforms_ == uniforms ||
                     (uniforms_ && uniforms && uniforms_->sameBatchUniforms(*uniforms)));
        // The projection is compared only when it may have changed.
        if (same && r.projectionChanges != projectionChanges) {
            const Matrix4& projection = MatrixStack::top(MatrixStack::Mode::Projection);
            // Compares bits, so 0 and -0 count as different; that costs an extra draw but doesn't
            // change the picture.
            same = std::memcmp(r.projection.m, projection.m, sizeof projection.m) == 0;
            // Remembers the new count, so later quads skip the comparison until the projection
            // changes again.
            if (same) r.projectionChanges = projectionChanges;
        }
        // Leaves pending_ at 0, so the block below starts a run with the new settings.
        if (!same) draw();
    }
    if (!pending_) {
        r.program = program;
        r.texture = texture;
        r.blend = blend;
        r.projection = MatrixStack::top(MatrixStack::Mode::Projection);
        r.projectionChanges = projectionChanges;
        r.withAttributes = withAttributes;
        uniforms_ = uniforms;
        r.quads.clear();
        r.attributes.clear();
    }
    if (withAttributes) {
        for (int corner = 0; corner < 4; ++corner) {
            // The same values go in once for each corner, because vertex arrays advance by vertex
            // and not by quad.
            r.attributes.insert(r.attributes.end(), attributes, attributes + kAttributeFloats);
        }
    }
    r.quads.emplace_back();
    V3F_C4B_T2F_Quad& out = r.quads.back();
    const float* m = modelView.m;
    through(m, out.tl, quad.tl);
    through(m, out.bl, quad.bl);
    through(m, out.tr, quad.tr);
    through(m, out.br, quad.br);
    ++pending_;
}

// Needs a quad added before it, since add() is what gives the run its program.
void QuadBatch::draw() {
    Run& r = run();
    const unsigned int count = pending_;
    // Cleared first: what the program's use or the uniforms do must not come back here.
    pending_ = 0;
    const Uniforms* uniforms = uniforms_;
    uniforms_ = nullptr;
    GLStateCache::useProgram(r.program->getProgram());
    // The corners were already transformed in add(), so the model-view is the identity here.
    r.program->setUniformsForBuiltins(r.projection, Matrix4::identity());
    if (uniforms) uniforms->sendBatchUniforms(r.program);
    GLStateCache::blendFunc(r.blend.src, r.blend.dst);
    // With no array buffer bound, the pointers below are read as addresses in client memory,
    // inside r.quads and r.attributes.
    GLStateCache::bindArrayBuffer(0);
    GLStateCache::bindElementArrayBuffer(indexBuffer());
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    GLStateCache::bindTexture2D(r.texture);
    GLStateCache::enableVertexAttribs(r.texture
                                          ? kVertexAttribFlagPosColorTex
                                          : kVertexAttribFlagPosition | kVertexAttribFlagColor);
    // Each call starts its pointers at its own first quad, so the same indices from 0 serve again.
    // A run of 20,000 quads draws 16,384 and then 3,616.
    for (unsigned int first = 0; first < count; first += kQuadsPerCall) {
        const unsigned int quads = count - first < kQuadsPerCall ? count - first : kQuadsPerCall;
        const auto* base = reinterpret_cast<const unsigned char*>(&r.quads[first]);
        glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(V3F_C4B_T2F, vertices));
        glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                              base + offsetof(V3F_C4B_T2F, colors));
        if (r.texture) {
            glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, kStride,
                                  base + offsetof(V3F_C4B_T2F, texCoords));
        }
        if (r.withAttributes) {
            // Attributes are stored by vertex, four vertices a quad, hence the factor 4 to reach
            // this call's first quad.
            const float* corner = &r.attributes[first * 4 * kAttributeFloats];
            for (GLuint a = 0; a < kQuadAttributes; ++a) {
                // Enabled directly, as GLStateCache doesn't track these arrays.
                glEnableVertexAttribArray(kFirstQuadAttribute + a);
                glVertexAttribPointer(kFirstQuadAttribute + a, 4, GL_FLOAT, GL_FALSE,
                                      static_cast<GLsizei>(kAttributeFloats * sizeof(float)),
                                      corner + a * 4);
            }
        }
        RenderCounters::countDrawCall();
        // With the index buffer bound, the null pointer means offset 0 in it.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    // Off again: a program drawn by itself takes these as constant values.
    if (r.withAttributes) {
        for (GLuint a = 0; a < kQuadAttributes; ++a)
            glDisableVertexAttribArray(kFirstQuadAttribute + a);
    }
    QEV_CHECK_GL_DRAW_ERROR("engine/renderer/QuadBatch");
}

}  // namespace engine
