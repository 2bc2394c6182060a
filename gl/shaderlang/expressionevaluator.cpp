#include "gl/shaderlang/expressionevaluator.h"

#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"
#include "strings/lexicalconverter.h"

namespace Qor::GL {

using namespace ProgramSyntax;

ProgramCompiler::ExpressionEvaluator::ExpressionEvaluator(ValueMap &values)
    : variable_values(&values)
{}

void ProgramCompiler::ExpressionEvaluator::visit(Literal &literal)
{
    if (literal.token == "true") {
        result = 1.0F;
    } else if (literal.token == "false") {
        result = 0.0F;
    } else {
        result = lexical_cast<float>(literal.token);
    }
    result_valid = true;
}

void ProgramCompiler::ExpressionEvaluator::visit(ParenthesizedExpression &parens)
{
    parens.expression->visit(*this);
}

void ProgramCompiler::ExpressionEvaluator::visit(VariableReference &reference)
{
    if (!reference.declaration)
        return;
    if (variable_values) {
        auto entry = variable_values->find(reference.declaration);
        if (entry != variable_values->end() && entry->second)
            entry->second->visit(*this);
    } else if (reference.declaration->init_expression) {
        reference.declaration->init_expression->visit(*this);
    }
}

void ProgramCompiler::ExpressionEvaluator::visit(UnaryExpression &unary)
{
    result_valid = false;
    unary.expression->visit(*this);
    if (!result_valid)
        return;
    if (unary.oper == "!")
        result = result == 0.0F ? 1.0F : 0.0F;
    else
        result_valid = false;
}

void ProgramCompiler::ExpressionEvaluator::visit(BinaryExpression &binary)
{
    result_valid = false;
    binary.left->visit(*this);
    if (!result_valid)
        return;
    const float left = result;
    result_valid = false;
    binary.right->visit(*this);
    if (!result_valid)
        return;
    const float right = result;
    const std::string &oper = binary.oper;
    bool value = false;
    if (oper == "<")
        value = left < right;
    else if (oper == "<=")
        value = left <= right;
    else if (oper == ">")
        value = left > right;
    else if (oper == ">=")
        value = left >= right;
    else if (oper == "==")
        value = left == right;
    else if (oper == "!=")
        value = left != right;
    else if (oper == "&&")
        value = left != 0.0F && right != 0.0F;
    else if (oper == "||")
        value = left != 0.0F || right != 0.0F;
    else
        result_valid = false;
    result = value ? 1.0F : 0.0F;
}

} // namespace Qor::GL
