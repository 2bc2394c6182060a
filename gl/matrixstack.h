#ifndef QOR_GL_MATRIXSTACK_H_
#define QOR_GL_MATRIXSTACK_H_

#include "gl/matrix.h"

#include <vector>

namespace Qor::GL {

// A stack of matrices, never empty. A stack made with a GL matrix mode mirrors its top into
// that legacy GL matrix whenever the top changes; the default one is not tied to GL.
class MatrixStack {
public:
    MatrixStack();
    // GL_MODELVIEW or GL_PROJECTION.
    explicit MatrixStack(unsigned mode);
    virtual ~MatrixStack() = default;
    MatrixStack(const MatrixStack &) = default;
    MatrixStack &operator=(const MatrixStack &) = default;

    // The process-wide stacks of the legacy GL matrices.
    static MatrixStack &modelview();
    static MatrixStack &projection();

    const Matrix &top() const { return matrices_.back(); }
    void load(const Matrix &m);
    MatrixStack &operator=(const Matrix &m);
    // top = top * m
    void multiply(const Matrix &m);
    MatrixStack &operator*=(const Matrix &m);
    // top = top * Matrix::translation(t), without the full product.
    void translate(const LinAl::Vector3 &t);
    void push();
    // stack_underflow when only one matrix is left.
    void pop();

    // Mirrors the top into the legacy GL matrix again (nothing for a stack not tied to GL), as
    // after other code loaded that GL matrix itself.
    virtual void update();

private:
    unsigned mode_;
    std::vector<Matrix> matrices_;
};

} // namespace Qor::GL

#endif
