/*
 * Folds conditionals and loops whose condition can be worked out from the source alone. The walk
 * follows program order and keeps variable_values, a map from a declaration to the initializer
 * that still holds; assignments, ++ and --, and output arguments drop the entry instead of
 * recording a new value. Decided statements become edits that BlockModifier applies to the block.
 * Loops are first scanned for writes, because one late in the body reaches the start of the next
 * round.
 */
#include "gl/shaderlang/constantconditioneliminator.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/conditional.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <set>
#include <string>

#include <algorithm>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// Statements that would leak into the enclosing scope if the branch replaced the conditional.
bool declares_names(const Block &block)
{
    // Only the block's own statements matter; names declared in a nested block stay inside it.
    return std::any_of(block.body.begin(), block.body.end(), [](const NodePtr<Statement> &s) {
        return dynamic_cast<VariableDeclaration *>(s.get()) ||
               dynamic_cast<StructDeclaration *>(s.get());
    });
}

// Built-in functions with out parameters; their arguments may be written.
bool writes_arguments(const FunctionCall &call)
{
    static const std::set<std::string> names = {"modf",       "frexp",        "uaddCarry",
                                                "usubBorrow", "umulExtended", "imulExtended"};
    // A resolved declaration means a user function, even under one of these names, and its
    // parameters are looked at instead.
    return !call.declaration && names.count(call.name);
}

} // namespace

void ProgramCompiler::ConstantConditionEliminator::visit(Block &block)
{
    ++scope_level;
    BlockModifier::visit(block);
    // Entries go by declaration, not by name, so an outer variable hidden by one of these keeps
    // its value.
    for (const auto &[name, variable] : block.variables)
        variable_values.erase(variable);
    --scope_level;
}

void ProgramCompiler::ConstantConditionEliminator::visit(VariableDeclaration &variable)
{
    // The initializer may change other variables.
    TraversingVisitor::visit(variable);
    // A non-constant variable of the outermost block is not followed, as a called function could
    // change it unnoticed.
    if (variable.constant || scope_level > 1)
        variable_values[&variable] = variable.init_expression.get();
}

void ProgramCompiler::ConstantConditionEliminator::visit(Assignment &assignment)
{
    TraversingVisitor::visit(assignment);
    variable_values.erase(assignment.target_declaration);
}

void ProgramCompiler::ConstantConditionEliminator::visit(UnaryExpression &unary)
{
    TraversingVisitor::visit(unary);
    if (unary.oper == "++" || unary.oper == "--")
        forget_target(*unary.expression);
}

void ProgramCompiler::ConstantConditionEliminator::visit(FunctionCall &call)
{
    TraversingVisitor::visit(call);
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        // For these built-ins all arguments are forgotten, inputs too; that only loses a chance to
        // fold.
        bool written = writes_arguments(call);
        if (call.declaration && i < call.declaration->parameters.size()) {
            const std::string &interface = call.declaration->parameters[i]->interface;
            written = interface == "out" || interface == "inout";
        }
        if (written)
            forget_target(*call.arguments[i]);
    }
}

void ProgramCompiler::ConstantConditionEliminator::forget_target(Expression &expression)
{
    // Peels the operand down to the variable that is written: (s.v)[2] goes through the subscript,
    // the parentheses and the member access to s. A write to one part forgets the whole variable.
    Expression *target = &expression;
    for (;;) {
        if (auto *reference = dynamic_cast<VariableReference *>(target)) {
            variable_values.erase(reference->declaration);
            return;
        }
        if (auto *access = dynamic_cast<MemberAccess *>(target))
            target = access->left.get();
        else if (auto *parens = dynamic_cast<ParenthesizedExpression *>(target))
            target = parens->expression.get();
        else if (auto *binary = dynamic_cast<BinaryExpression *>(target);
                 binary && binary->oper == "[")
            target = binary->left.get();
        else
            return;
    }
}

bool ProgramCompiler::ConstantConditionEliminator::evaluate(Expression &expression, bool &value)
{
    ExpressionEvaluator evaluator(variable_values);
    expression.visit(evaluator);
    // Set even when the evaluation failed, so callers may use it only after a true return.
    value = evaluator.result != 0.0;
    // GLSL tests only bools; anything else is left for the driver to reject.
    return evaluator.result_valid && evaluator.result_type == ExpressionEvaluator::BOOL;
}

void ProgramCompiler::ConstantConditionEliminator::visit(Conditional &conditional)
{
    bool value = false;
    if (!in_loop_scan && evaluate(*conditional.condition, value)) {
        // With a false condition and no else, this is the empty block and the statement simply
        // disappears. The other branch is not walked, so writes in it leave the known values
        // alone.
        Block &taken = value ? conditional.body : conditional.else_body;
        if (!declares_names(taken)) {
            // Walked first, so that its assignments are forgotten and its own conditions folded.
            taken.visit(*this);
            // Has to come after the walk, whose nested flushes would otherwise apply this request
            // to a statement inside the branch.
            replace_with_block(taken);
            return;
        }
    }
    // Either branch may run, so the writes of both are forgotten.
    TraversingVisitor::visit(conditional);
}

void ProgramCompiler::ConstantConditionEliminator::visit(Iteration &iteration)
{
    // Visited once: visiting it again after the scan would bring back the value from before
    // the loop.
    if (iteration.init_statement)
        iteration.init_statement->visit(*this);
    auto *init_variable = dynamic_cast<VariableDeclaration *>(iteration.init_statement.get());

    bool value = false;
    // Tested with the values at loop entry, before the scan forgets those the loop changes; for
    // "int i = 0; i < 0" this is what makes the loop removable.
    if (!in_loop_scan && iteration.condition && evaluate(*iteration.condition, value) && !value) {
        // The init statement runs even when the body never does.
        if (auto *init = dynamic_cast<ExpressionStatement *>(iteration.init_statement.get()))
            insert_nodes.emplace_back(init->clone());
        remove_node = true;
        variable_values.erase(init_variable);
        return;
    }

    if (!in_loop_scan) {
        // Scans without folding. In "bool first = true; for(;;) { if(first) f(); first = false; }"
        // the scan drops first, so the second walk does not take the test as always true. Loops
        // nested in a scan are walked once, as the flag is already set.
        in_loop_scan = true;
        traverse_loop(iteration);
        in_loop_scan = false;
    }
    traverse_loop(iteration);
    // The loop variable's scope ends here; with no declaration in the init slot the key is null
    // and nothing is erased.
    variable_values.erase(init_variable);
}

void ProgramCompiler::ConstantConditionEliminator::traverse_loop(Iteration &iteration)
{
    // The order of the parts does not matter for the scan, which has seen every write in the loop
    // before anything is folded.
    if (iteration.condition)
        iteration.condition->visit(*this);
    if (iteration.loop_expression)
        iteration.loop_expression->visit(*this);
    iteration.body.visit(*this);
}

} // namespace Qor::GL
