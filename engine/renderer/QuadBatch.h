// Quads drawn one node at a time, gathered into one draw: consecutive quads of
// the same program, texture, blend function and uniforms wait in one buffer,
// already through their model-view matrix, and go to GL in one call when the
// next quad differs, when anything else is about to draw, clear, switch frame
// buffers or read pixels, and at the end of the frame. So draw order is kept.
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include "engine/renderer/Matrix4.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class GLProgram;

class QuadBatch {
public:
    // Uniforms a program needs beyond the built-in ones, sent by whoever drew
    // the first quad of a run.
    class Uniforms {
    public:
        // After the program is in use.
        virtual void sendBatchUniforms(GLProgram* program) const = 0;
        // Whether other's quads look right drawn with these uniforms.
        virtual bool sameBatchUniforms(const Uniforms& other) const = 0;

    protected:
        ~Uniforms() = default;
    };

    // Attributes a program may take beside the quad's, the same at its four
    // corners: kQuadAttributes vec4 from kFirstQuadAttribute on.
    static constexpr GLuint kFirstQuadAttribute = 3;
    static constexpr unsigned int kQuadAttributes = 3;

    // The quad (in the space of modelView) joins the run, or ends the run and
    // starts the next. texture 0 draws the quad's colour. uniforms null: the
    // built-in ones only; it must live until the next flush (forget it first).
    // attributes: null, or the kQuadAttributes × 4 floats of the quad; what
    // differs between quads there does not end a run.
    static void add(const V3F_C4B_T2F_Quad& quad, const Matrix4& modelView, GLProgram* program,
                    GLuint texture, const BlendFunc& blend, const Uniforms* uniforms,
                    const float* attributes = nullptr);
    // Draws what waits, if anything. Cheap when nothing does.
    static void flush() {
        if (pending_) draw();
    }
    // Before uniforms goes away: the run that needs it is drawn.
    static void forget(const Uniforms* uniforms) {
        if (pending_ && uniforms == uniforms_) draw();
    }
    // Whether modelView keeps w at 1, so that quads through it can wait in 3D.
    static bool keepsW(const Matrix4& modelView) {
        const float* m = modelView.m;
        return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
    }

private:
    static void draw();

    static unsigned int pending_;
    static const Uniforms* uniforms_;
};

}  // namespace engine
