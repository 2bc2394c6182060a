/*
 * Computes the value of a constant expression by walking its tree. Each visit leaves its answer in
 * result, result_type and result_valid, and a binary expression saves the left answer before the
 * right operand overwrites it. Numbers travel as doubles, which hold every 32-bit int and every
 * float exactly, and bools as 0 or 1. An operand without a value makes the whole expression
 * unknown.
 */
#include "gl/shaderlang/expressionevaluator.h"

#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"
#include "strings/fmt.h"
#include "strings/lexicalconverter.h"

#include <cstdint>

namespace Qor::GL {

using namespace ProgramSyntax;

ProgramCompiler::ExpressionEvaluator::ExpressionEvaluator(ValueMap &values)
    : variable_values(&values)
{}

void ProgramCompiler::ExpressionEvaluator::visit(Literal &literal)
{
    const std::string &token = literal.token;
    if (token == "true" || token == "false") {
        result_type = BOOL;
        result = token == "true" ? 1.0 : 0.0;
    } else if (token.find_first_of(".eE") != std::string::npos) {
        result_type = FLOAT;
        result = lexical_cast<float>(token);
    } else {
        // Octal with a leading 0; any 32 bits, read as a signed int.
        result_type = INT;
        // Read as unsigned first so that 4294967295 fits; it then becomes -1.
        result = static_cast<std::int32_t>(lexical_cast<std::uint32_t>(token, Fmt().base(0)));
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
    // With a map only its entries count: a missing or null one leaves the variable unknown even if
    // its declaration has an initializer.
    if (variable_values) {
        auto entry = variable_values->find(reference.declaration);
        if (entry != variable_values->end() && entry->second)
            entry->second->visit(*this);
    } else if (reference.declaration->init_expression) {
        reference.declaration->init_expression->visit(*this);
    }
    // An int stored into a float variable is a float from then on.
    if (result_valid && result_type == INT && reference.declaration->type == "float") {
        result_type = FLOAT;
        // Rounds to the nearest float, so 16777217 becomes 16777216.
        result = static_cast<float>(result);
    }
}

void ProgramCompiler::ExpressionEvaluator::visit(UnaryExpression &unary)
{
    // Cleared first, because an unknown operand returns without touching it and an older true
    // would pass for its value.
    result_valid = false;
    unary.expression->visit(*this);
    if (!result_valid)
        return;
    if (unary.oper == "!" && result_type == BOOL)
        result = result == 0.0 ? 1.0 : 0.0;
    else
        result_valid = false;
}

void ProgramCompiler::ExpressionEvaluator::visit(BinaryExpression &binary)
{
    result_valid = false;
    binary.left->visit(*this);
    if (!result_valid)
        return;
    const ValueType left_type = result_type;
    const double left = result;
    // The left operand has set this to true, which must not vouch for the right one.
    result_valid = false;
    binary.right->visit(*this);
    if (result_valid)
        compare(binary.oper, left_type, left);
}

// Takes the right operand from result and result_type, where its visit left it, and replaces it
// with the outcome.
void ProgramCompiler::ExpressionEvaluator::compare(const std::string &oper, ValueType left_type,
                                                   double left)
{
    const bool logical = oper == "&&" || oper == "||";
    const bool equality = oper == "==" || oper == "!=";
    const bool booleans = left_type == BOOL && result_type == BOOL;
    const bool numbers = left_type != BOOL && result_type != BOOL;
    // && and || need two bools, == and != two bools or two numbers, and the other operators two
    // numbers.
    if ((logical && !booleans) || (equality && !booleans && !numbers) ||
        (!logical && !equality && !numbers)) {
        result_valid = false;
        return;
    }
    double right = result;
    // An int meeting a float becomes a float, with a float's precision.
    if (numbers && left_type != result_type) {
        // For 16777217 == 16777216.0 both sides become 16777216, and the result is true.
        left = static_cast<float>(left);
        right = static_cast<float>(right);
    }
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
        value = left != 0.0 && right != 0.0;
    else if (oper == "||")
        value = left != 0.0 || right != 0.0;
    else
        result_valid = false;
    // Set for an operator such as + too, but there result_valid is already false and the value
    // does not count.
    result_type = BOOL;
    result = value ? 1.0 : 0.0;
}

} // namespace Qor::GL
