// The model-view and projection stacks the draw passes read. Node visits push
// the model-view and multiply in their transform; render textures push the
// projection. GL thread only.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/renderer/Matrix4.h"

namespace engine {

class MatrixStack {
public:
    enum class Mode { ModelView, Projection };

    static void push(Mode mode);
    // Popping the last entry is refused (reported as an assertion).
    static void pop(Mode mode);
    static void load(Mode mode, const Matrix4& matrix);
    static void loadIdentity(Mode mode) { load(mode, Matrix4::identity()); }
    // top = top × matrix.
    static void multiply(Mode mode, const Matrix4& matrix);
    // A model-view push and multiply by a 2D transform, in one step: what a
    // node's visit does, with a quarter of the arithmetic.
    static void pushModelView(const AffineTransform& transform);
    static const Matrix4& top(Mode mode);
    static int depth(Mode mode);
    // Counts every change of the projection stack: the same count means the
    // same projection (a different one may still hold an equal matrix).
    static unsigned int projectionChanges() { return projectionChanges_; }

    // Projection of the design area: (0, 0) bottom left, one unit a design point;
    // model-view back to identity, both stacks down to one entry.
    static void setProjection2D(const Size& designSize);

private:
    static std::vector<Matrix4>& stack(Mode mode);
    static void changed(Mode mode) {
        if (mode == Mode::Projection) ++projectionChanges_;
    }
    static unsigned int projectionChanges_;
};

}  // namespace engine
