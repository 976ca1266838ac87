#include "engine/renderer/MatrixStack.h"

#include "engine/base/Assert.h"

namespace engine {

std::vector<Matrix4>& MatrixStack::stack(Mode mode) {
    static std::vector<Matrix4> modelView(1);
    static std::vector<Matrix4> projection(1);
    return mode == Mode::ModelView ? modelView : projection;
}

void MatrixStack::push(Mode mode) {
    auto& s = stack(mode);
    s.push_back(s.back());
}

void MatrixStack::pop(Mode mode) {
    auto& s = stack(mode);
    QEV_ASSERT(s.size() > 1, "matrix stack underflow");
    if (s.size() > 1) s.pop_back();
}

void MatrixStack::load(Mode mode, const Matrix4& matrix) {
    stack(mode).back() = matrix;
}

void MatrixStack::multiply(Mode mode, const Matrix4& matrix) {
    auto& s = stack(mode);
    s.back() = s.back() * matrix;
}

const Matrix4& MatrixStack::top(Mode mode) {
    return stack(mode).back();
}

int MatrixStack::depth(Mode mode) {
    return static_cast<int>(stack(mode).size());
}

void MatrixStack::setProjection2D(const Size& designSize) {
    for (Mode mode : {Mode::ModelView, Mode::Projection}) {
        auto& s = stack(mode);
        s.resize(1);
        s.back() = Matrix4::identity();
    }
    stack(Mode::Projection).back() =
        Matrix4::orthographic(0, designSize.width, 0, designSize.height, -1024, 1024);
}

}  // namespace engine
