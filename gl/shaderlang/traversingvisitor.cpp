/*
 * Walks a syntax tree depth first, with one visitor object going through the whole tree. Children
 * that may be absent go through visit_if_present; the others are dereferenced without a test. An
 * override in a derived visitor cuts off the subtree below its node unless it calls the version
 * here. Names of members and called functions are plain strings, not nodes, so no visit reports
 * them.
 */
#include "gl/shaderlang/traversingvisitor.h"

#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/block.h"
#include "gl/shaderlang/conditional.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/interfacelayout.h"
#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/passthrough.h"
#include "gl/shaderlang/return.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"

namespace Qor::GL::ProgramSyntax {

namespace {

template <typename T>
void visit_if_present(const NodePtr<T> &node, NodeVisitor &visitor)
{
    if (node)
        node->visit(visitor);
}

} // namespace

void TraversingVisitor::visit(Block &block)
{
    // An override must not add or remove statements of the block being walked, as that may
    // invalidate this loop's iterators.
    for (const auto &statement : block.body)
        statement->visit(*this);
}

void TraversingVisitor::visit(ParenthesizedExpression &parens)
{
    parens.expression->visit(*this);
}

void TraversingVisitor::visit(MemberAccess &access)
{
    access.left->visit(*this);
}

void TraversingVisitor::visit(UnaryExpression &unary)
{
    unary.expression->visit(*this);
}

void TraversingVisitor::visit(BinaryExpression &binary)
{
    binary.left->visit(*this);
    binary.right->visit(*this);
}

void TraversingVisitor::visit(FunctionCall &call)
{
    for (const auto &argument : call.arguments)
        argument->visit(*this);
}

void TraversingVisitor::visit(ExpressionStatement &statement)
{
    statement.expression->visit(*this);
}

void TraversingVisitor::visit(InterfaceLayout &layout)
{
    layout.layout.visit(*this);
}

void TraversingVisitor::visit(StructDeclaration &strct)
{
    strct.members.visit(*this);
}

void TraversingVisitor::visit(VariableDeclaration &variable)
{
    // The initializer comes before the array size, unlike in the source: for float a[n] = b, b is
    // visited before n.
    visit_if_present(variable.layout, *this);
    visit_if_present(variable.init_expression, *this);
    visit_if_present(variable.array_size, *this);
}

void TraversingVisitor::visit(InterfaceBlock &iface)
{
    iface.members.visit(*this);
}

void TraversingVisitor::visit(FunctionDeclaration &function)
{
    // This calls the visitor's overload directly, but the call is virtual, so a derived override
    // for variable declarations still sees the parameters.
    for (const auto &parameter : function.parameters)
        visit(*parameter);
    function.body.visit(*this);
}

void TraversingVisitor::visit(Conditional &conditional)
{
    conditional.condition->visit(*this);
    conditional.body.visit(*this);
    // Visited even without an else branch, so a visitor that overrides the Block visit also gets
    // the empty block.
    conditional.else_body.visit(*this);
}

void TraversingVisitor::visit(Iteration &iteration)
{
    // The order is that of the text, not of execution: the loop expression is visited before the
    // body it runs after.
    visit_if_present(iteration.init_statement, *this);
    visit_if_present(iteration.condition, *this);
    visit_if_present(iteration.loop_expression, *this);
    iteration.body.visit(*this);
}

void TraversingVisitor::visit(Passthrough &passthrough)
{
    visit_if_present(passthrough.subscript, *this);
}

void TraversingVisitor::visit(Return &ret)
{
    visit_if_present(ret.expression, *this);
}

} // namespace Qor::GL::ProgramSyntax
