/*
 * Sorts the top-level statements of a stage in place by splicing its list. Each statement is
 * visited to learn its kind and, for a function, which callees are not placed yet; reorder() then
 * moves it to the end of its group or leaves it for another pass. The visits answer through kind,
 * function_visited and needed_functions, which the next visit overwrites.
 */
#include "gl/shaderlang/declarationreorderer.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::DeclarationReorderer::visit(Block &block)
{
    ++scope_level;
    struct Leave {
        int &level;
        ~Leave() { --level; }
    } leave{scope_level};
    // Only the outermost block is sorted; function bodies come through here at level 2 and are
    // just searched for calls.
    if (scope_level == 1)
        reorder(block);
    else
        TraversingVisitor::visit(block);
}

void ProgramCompiler::DeclarationReorderer::reorder(Block &block)
{
    auto &body = block.body;
    // Each point is the first statement of the group that must follow, so splicing before it
    // appends to the group in front. end() means no such statement was met yet.
    auto struct_point = body.end();
    auto variable_point = body.end();
    auto function_point = body.end();
    auto start = body.begin();

    for (;;) {
        unsigned deferred = 0;
        bool placed = false;
        for (auto statement = start; statement != body.end();) {
            auto next = std::next(statement);
            // Splicing keeps the iterators of the moved statement and of the points valid.
            auto move_before = [&](decltype(statement) point) {
                // function_point may have advanced onto a statement that now moves away, and must
                // not travel with it.
                if (statement == function_point)
                    function_point = next;
                body.splice(point, body, statement);
            };

            kind = NO_DECLARATION;
            (*statement)->visit(*this);

            if (kind == STRUCT && struct_point != body.end())
                move_before(struct_point);
            else if (struct_point == body.end() && (kind == VARIABLE || kind == FUNCTION))
                struct_point = statement;

            if (kind == VARIABLE && variable_point != body.end()) {
                // Structs still to come must go before the variables that use them.
                if (struct_point == variable_point)
                    struct_point = statement;
                move_before(variable_point);
            }
            else if (variable_point == body.end() && kind == FUNCTION)
                variable_point = statement;

            if (kind == FUNCTION) {
                if (function_point == body.end())
                    function_point = statement;
                if (!needed_functions.empty()) {
                    // Stays put until its callees are placed.
                    ++deferred;
                } else {
                    ordered_functions.insert(function_visited);
                    placed = true;
                    if (statement == function_point)
                        function_point = next;
                    else
                        move_before(function_point);
                }
            }
            statement = next;
        }
        // A pass that places nothing has only cycles and their callers left, and another would
        // change nothing.
        if (!deferred || !placed || function_point == body.end())
            break;
        start = function_point;
    }
}

void ProgramCompiler::DeclarationReorderer::visit(FunctionDeclaration &function)
{
    needed_functions.clear();
    function.body.visit(*this);
    // A recursive function must not wait for itself.
    needed_functions.erase(&function);
    needed_functions.erase(function.definition);
    function_visited = &function;
    kind = FUNCTION;
}

void ProgramCompiler::DeclarationReorderer::visit(FunctionCall &call)
{
    FunctionDeclaration *definition = call.declaration ? call.declaration->definition : nullptr;
    // A callee without a body here, such as a built-in, imposes no order.
    if (definition && !ordered_functions.count(definition))
        needed_functions.insert(definition);
    TraversingVisitor::visit(call);
}

void ProgramCompiler::DeclarationReorderer::visit(VariableDeclaration &variable)
{
    TraversingVisitor::visit(variable);
    kind = VARIABLE;
}

void ProgramCompiler::DeclarationReorderer::visit(InterfaceBlock &)
{
    kind = VARIABLE;
}

void ProgramCompiler::DeclarationReorderer::visit(StructDeclaration &)
{
    kind = STRUCT;
}

void ProgramCompiler::DeclarationReorderer::visit(InterfaceLayout &)
{
    // reorder() has no case for this kind, so the statement stays where it is.
    kind = LAYOUT_DECLARATION;
}

} // namespace Qor::GL
