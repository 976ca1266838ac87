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
    static const Matrix4& top(Mode mode);
    static int depth(Mode mode);

    // Projection of the design area: (0, 0) bottom left, one unit a design point;
    // model-view back to identity, both stacks down to one entry.
    static void setProjection2D(const Size& designSize);

private:
    static std::vector<Matrix4>& stack(Mode mode);
};

}  // namespace engine
