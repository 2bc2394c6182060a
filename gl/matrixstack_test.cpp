/*
 * Exercises free-standing MatrixStack objects instead of the shared projection and modelview ones:
 * a new stack holds one identity matrix, push duplicates the top, and changes after it vanish with
 * the pop.
 */
#include "gl/matrixstack.h"

#include "gl/stack_underflow.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using LinAl::Vector3;

TEST(MatrixStack, PushPopAndMultiply)
{
    MatrixStack stack;
    EXPECT_EQ(stack.top(), Matrix());
    stack *= Matrix::translation(Vector3(1, 0, 0));
    stack.push();
    EXPECT_EQ(stack.top(), Matrix::translation(Vector3(1, 0, 0)));
    stack.multiply(Matrix::scaling(Vector3(2, 2, 2)));
    EXPECT_EQ(stack.top(), Matrix().translate(Vector3(1, 0, 0)).scale(Vector3(2, 2, 2)));
    stack.pop();
    EXPECT_EQ(stack.top(), Matrix::translation(Vector3(1, 0, 0)));
    stack = Matrix::scaling(Vector3(3, 3, 3));
    EXPECT_EQ(stack.top()[0], 3);
}

TEST(MatrixStack, LastMatrixCannotBePopped)
{
    MatrixStack stack;
    stack.load(Matrix::translation(Vector3(0, 5, 0)));
    try {
        stack.pop();
        FAIL();
    } catch (const stack_underflow &e) {
        EXPECT_STREQ(e.what(), "MatrixStack::pop()");
    }
    // The refused pop must leave the matrix in place; element 13 is the y translation in column
    // order.
    EXPECT_EQ(stack.top()[13], 5);
}

} // namespace
} // namespace Qor::GL
