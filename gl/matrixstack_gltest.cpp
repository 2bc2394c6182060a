/*
 * Checks against a live GL context that work on the projection and modelview stacks shows up in
 * GL's own matrices, and that glMatrixMode is called only when another stack's matrix is
 * addressed. Both tests use the shared stacks, so they end by loading the identity into both for
 * whatever runs next. Without QOR_legacy_features both tests skip, the first after checking that a
 * load throws.
 */
#include "gl/matrixstack.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/utils.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/testing/entrypointswap.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using LinAl::Vector3;

// GL writes 16 floats, column by column, so the comparisons rely on Matrix storing its elements in
// that same order.
Matrix get_gl_matrix(GLenum which)
{
    Matrix m;
    glGetFloatv(which, m.data());
    return m;
}

TEST(LegacyMatrixStack, MirrorsTheGLMatrices)
{
    if (!QOR_legacy_features) {
        EXPECT_THROW(MatrixStack::projection().load(Matrix()), unsupported_extension);
        GTEST_SKIP() << "no fixed-function matrices in this context";
    }
    const Matrix projection = Matrix::ortho_bottomleft(4, 2);
    MatrixStack::projection().load(projection);
    EXPECT_EQ(get_i(GL_MATRIX_MODE), GL_PROJECTION);
    MatrixStack::modelview() = Matrix::translation(Vector3(1, 2, 3));
    EXPECT_EQ(get_i(GL_MATRIX_MODE), GL_MODELVIEW);
    MatrixStack::modelview().push();
    MatrixStack::modelview() *= Matrix::scaling(Vector3(2, 2, 2));
    EXPECT_EQ(get_gl_matrix(GL_MODELVIEW_MATRIX),
              Matrix().translate(Vector3(1, 2, 3)).scale(Vector3(2, 2, 2)));
    // The pop has to restore GL's matrix too, not just the stack's own top: the scaling goes and
    // the translation stays.
    MatrixStack::modelview().pop();
    EXPECT_EQ(get_gl_matrix(GL_MODELVIEW_MATRIX), Matrix::translation(Vector3(1, 2, 3)));
    EXPECT_EQ(get_gl_matrix(GL_PROJECTION_MATRIX), projection);
    MatrixStack::modelview().load(Matrix());
    MatrixStack::projection().load(Matrix());
}

// Kept at namespace scope because the replacement lambda becomes a plain function pointer and so
// cannot capture anything.
decltype(&::glMatrixMode) real_matrix_mode;
unsigned mode_switches;

TEST(LegacyMatrixStack, SwitchesTheModeOnlyWhenItChangesAndReloadsOnUpdate)
{
    if (!QOR_legacy_features)
        GTEST_SKIP() << "no fixed-function matrices in this context";
    // Leaves GL in modelview mode, so the count starts from a known state: the projection load is
    // switch 1, the next modelview load switch 2.
    MatrixStack::modelview().load(Matrix());
    real_matrix_mode = glMatrixMode;
    mode_switches = 0;
    {
        const Testing::EntryPointSwap<decltype(&::glMatrixMode)> counting(
            glMatrixMode, +[](GLenum mode) {
                ++mode_switches;
                real_matrix_mode(mode);
            });
        MatrixStack::projection().load(Matrix::ortho_centered(2, 2));
        MatrixStack::modelview().load(Matrix::translation(Vector3(1, 0, 0)));
        EXPECT_EQ(mode_switches, 2u);
        MatrixStack::modelview().load(Matrix::translation(Vector3(0, 1, 0)));
        MatrixStack::modelview().push();
        MatrixStack::modelview().pop();
        EXPECT_EQ(mode_switches, 2u);
    }
    // Someone else loads the GL matrix; update puts the top back.
    glLoadMatrixf(Matrix().data());
    // The raw load hit the modelview matrix, whose mode was still selected, but not the stack's
    // top, which keeps the translation by (0, 1, 0).
    MatrixStack::modelview().update();
    EXPECT_EQ(get_gl_matrix(GL_MODELVIEW_MATRIX), Matrix::translation(Vector3(0, 1, 0)));
    MatrixStack::modelview().load(Matrix());
    MatrixStack::projection().load(Matrix());
}

} // namespace
} // namespace Qor::GL
