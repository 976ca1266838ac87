/*
 * Holds two stacks of matrices in function-local statics and works on their last entries. Neither
 * stack ever gets empty, so top() needs no check. Methods that touch the projection also raise a
 * counter, which lets a reader such as QuadBatch skip comparing matrices while the count stands
 * still.
 */
#include "engine/renderer/MatrixStack.h"

#include "engine/base/Assert.h"

namespace engine {

unsigned int MatrixStack::projectionChanges_ = 0;

std::vector<Matrix4>& MatrixStack::stack(Mode mode) {
    static std::vector<Matrix4> modelView(1);
    static std::vector<Matrix4> projection(1);
    return mode == Mode::ModelView ? modelView : projection;
}

void MatrixStack::push(Mode mode) {
    auto& s = stack(mode);
    s.push_back(s.back());
    changed(mode);
}

void MatrixStack::pushModelView(const AffineTransform& t) {
    auto& s = stack(Mode::ModelView);
    // Points into the vector, so the product is finished before push_back, which may move the
    // entries.
    const float* p = s.back().m;
    Matrix4 product;
    float* r = product.m;
    // top × fromAffine(t): columns 0, 1 and 3 mix the top's first two columns
    // (and its fourth); column 2 stays.
    for (int row = 0; row < 4; ++row) {
        const float x = p[row], y = p[4 + row];
        r[row] = t.a * x + t.b * y;
        r[4 + row] = t.c * x + t.d * y;
        r[8 + row] = p[8 + row];
        r[12 + row] = t.tx * x + t.ty * y + p[12 + row];
    }
    s.push_back(product);
}

void MatrixStack::pop(Mode mode) {
    auto& s = stack(mode);
    QEV_ASSERT(s.size() > 1, "matrix stack underflow");
    // Tested again so that the last entry stays even where the assertion lets execution go on.
    if (s.size() > 1) s.pop_back();
    changed(mode);
}

void MatrixStack::load(Mode mode, const Matrix4& matrix) {
    stack(mode).back() = matrix;
    changed(mode);
}

void MatrixStack::multiply(Mode mode, const Matrix4& matrix) {
    auto& s = stack(mode);
    s.back() = s.back() * matrix;
    changed(mode);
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
        // Drops whatever pushes were left open, so a later pop for one of them would hit the
        // underflow check.
        s.resize(1);
        s.back() = Matrix4::identity();
    }
    stack(Mode::Projection).back() =
        Matrix4::orthographic(0, designSize.width, 0, designSize.height, -1024, 1024);
    changed(Mode::Projection);
}

}  // namespace engine
