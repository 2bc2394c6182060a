/*
 * Keeps a stack of matrices and, for a stack tied to a legacy GL matrix, loads the top into GL
 * after each change. The operations that alter the top finish in update, so GL needs no matrix
 * stack of its own.
 */
#include "gl/matrixstack.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/stack_underflow.h"

namespace Qor::GL {

namespace {

// The matrix mode last set through a legacy stack; GL starts in model-view mode.
unsigned last_mode = GL_MODELVIEW;

} // namespace

MatrixStack::MatrixStack()
    : mode_(0)
{
    matrices_.reserve(32);
    matrices_.emplace_back();
}

MatrixStack::MatrixStack(unsigned mode)
    : mode_(mode)
{
    // Only capacity, not a limit: deeper pushes make the vector grow.
    matrices_.reserve(mode == GL_MODELVIEW ? 32 : 4);
    matrices_.emplace_back();
}

MatrixStack &MatrixStack::modelview()
{
    static MatrixStack stack(GL_MODELVIEW);
    return stack;
}

MatrixStack &MatrixStack::projection()
{
    static MatrixStack stack(GL_PROJECTION);
    return stack;
}

void MatrixStack::load(const Matrix &m)
{
    matrices_.back() = m;
    update();
}

MatrixStack &MatrixStack::operator=(const Matrix &m)
{
    load(m);
    return *this;
}

void MatrixStack::multiply(const Matrix &m)
{
    matrices_.back() *= m;
    update();
}

MatrixStack &MatrixStack::operator*=(const Matrix &m)
{
    multiply(m);
    return *this;
}

void MatrixStack::translate(const LinAl::Vector3 &t)
{
    matrices_.back().translate(t);
    update();
}

void MatrixStack::push()
{
    // The top keeps its value, so GL has nothing to reload.
    matrices_.push_back(matrices_.back());
}

void MatrixStack::pop()
{
    // The last matrix stays, since top() needs one.
    if (matrices_.size() == 1)
        throw stack_underflow("MatrixStack::pop()");
    matrices_.pop_back();
    update();
}

void MatrixStack::update()
{
    if (!mode_)
        return;
    // Being static, this is constructed once, on the first update of a tied stack.
    static Require legacy(QOR_legacy_features);
    // Skips redundant mode switches. Code that calls glMatrixMode itself must restore the mode, or
    // the load below hits the wrong matrix.
    if (mode_ != last_mode) {
        glMatrixMode(mode_);
        last_mode = mode_;
    }
    glLoadMatrixf(top().data());
}

} // namespace Qor::GL
