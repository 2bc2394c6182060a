#include "gl/shaderlang/functioninliner.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/block.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/return.h"
#include "gl/shaderlang/typededucer.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <set>
#include <string>
#include <utility>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// The names of the variables and functions that an expression uses.
class UsedNames : public TraversingVisitor {
public:
    using TraversingVisitor::visit;

    void visit(VariableReference &reference) override { names.insert(reference.name); }
    void visit(FunctionCall &call) override
    {
        names.insert(call.name);
        TraversingVisitor::visit(call);
    }

    std::set<std::string> names;
};

// The names of the parameters and locals of a function.
class DeclaredNames : public TraversingVisitor {
public:
    using TraversingVisitor::visit;

    void visit(VariableDeclaration &variable) override { names.insert(variable.name); }

    std::set<std::string> names;
};

// The value, typed as return_type: converted where GLSL would convert it implicitly or where its
// type is not known; null where GLSL could not convert it.
NodePtr<Expression> as_return_type(const NodePtr<Expression> &value, const std::string &return_type)
{
    using TypeDeducer = ProgramCompiler::TypeDeducer;
    std::string deduced = TypeDeducer::type_of(*value);
    if (TypeDeducer::same_type(deduced, return_type))
        return value;
    if (deduced.empty()) {
        // Nothing converts implicitly to bools, ints or structs.
        if (!TypeDeducer::takes_conversions(return_type))
            return value;
    } else if (!TypeDeducer::converts(deduced, return_type)) {
        return nullptr;
    }
    NodePtr<FunctionCall> conversion(new FunctionCall);
    conversion->name = return_type;
    conversion->constructor = true;
    conversion->arguments.push_back(value);
    return conversion;
}

bool is_primary(Expression &expression)
{
    return dynamic_cast<Literal *>(&expression) || dynamic_cast<VariableReference *>(&expression) ||
           dynamic_cast<FunctionCall *>(&expression) ||
           dynamic_cast<ParenthesizedExpression *>(&expression) ||
           dynamic_cast<MemberAccess *>(&expression);
}

} // namespace

ProgramCompiler::FunctionInliner::FunctionInliner(const std::set<FunctionDeclaration *> &functions)
    : inlineable_functions(functions)
{}

void ProgramCompiler::FunctionInliner::visit_and_replace(NodePtr<Expression> &expression)
{
    inline_definition = nullptr;
    expression->visit(*this);
    FunctionDeclaration *definition = std::exchange(inline_definition, nullptr);
    if (!definition)
        return;
    NodePtr<Expression> copy = extract(*definition);
    inline_definition = nullptr;
    if (copy)
        expression = copy;
}

void ProgramCompiler::FunctionInliner::visit(Block &block)
{
    if (extract_result > 0)
        --extract_result;
    for (const auto &statement : block.body) {
        statement->visit(*this);
        if (extract_result > 0)
            --extract_result;
    }
}

void ProgramCompiler::FunctionInliner::visit(FunctionDeclaration &function)
{
    // Calls replaced while walking a definition to extract from it land in that definition, so
    // its own names count there, not those of the function whose call is being replaced.
    DeclaredNames declared;
    function.visit(declared);
    std::set<std::string> outer_names = std::exchange(caller_names, std::move(declared.names));
    TraversingVisitor::visit(function);
    caller_names = std::move(outer_names);
}

void ProgramCompiler::FunctionInliner::visit(FunctionCall &call)
{
    for (auto &argument : call.arguments)
        visit_and_replace(argument);
    inline_definition = nullptr;
    FunctionDeclaration *definition = call.declaration ? call.declaration->definition : nullptr;
    // A body whose parameters the call does not give would read names that do not exist.
    if (definition && inlineable_functions.count(definition) && call.arguments.empty() &&
        definition->parameters.empty())
        inline_definition = definition;
}

NodePtr<Expression> ProgramCompiler::FunctionInliner::extract(FunctionDeclaration &definition)
{
    // A call inside the extracted body runs its own extraction.
    unsigned saved_countdown = extract_result;
    NodePtr<Expression> saved_extracted = extracted;
    extract_result = 2;
    extracted = nullptr;
    definition.visit(*this);
    NodePtr<Expression> result = extracted;
    extract_result = saved_countdown;
    extracted = saved_extracted;
    if (result)
        result = as_return_type(result, definition.return_type);
    if (!result)
        return nullptr;

    UsedNames used;
    result->visit(used);
    for (const std::string &name : used.names) {
        if (caller_names.count(name))
            return nullptr;
    }
    if (is_primary(*result))
        return result;
    NodePtr<ParenthesizedExpression> parens(new ParenthesizedExpression);
    parens->expression = result;
    return parens;
}

void ProgramCompiler::FunctionInliner::visit(Return &ret)
{
    TraversingVisitor::visit(ret);
    if (extract_result > 0 && ret.expression)
        extracted = ret.expression.clone();
}

void ProgramCompiler::FunctionInliner::visit(UnaryExpression &unary)
{
    visit_and_replace(unary.expression);
}

void ProgramCompiler::FunctionInliner::visit(BinaryExpression &binary)
{
    visit_and_replace(binary.left);
    visit_and_replace(binary.right);
}

void ProgramCompiler::FunctionInliner::visit(MemberAccess &access)
{
    visit_and_replace(access.left);
}

void ProgramCompiler::FunctionInliner::visit(VariableDeclaration &variable)
{
    if (variable.init_expression)
        visit_and_replace(variable.init_expression);
}

} // namespace Qor::GL
