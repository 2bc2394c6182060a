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
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <map>
#include <optional>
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

// A built-in type as its scalar type and its shape: empty for a scalar, "vecN", "matN" or
// "matCxR".
struct BuiltinType {
    std::string scalar;
    std::string shape;

    bool operator==(const BuiltinType &) const = default;
};

const std::map<std::string, std::string> &vector_prefixes()
{
    static const std::map<std::string, std::string> prefixes = {
        {"bool", "b"}, {"int", "i"}, {"uint", "u"}, {"float", ""}, {"double", "d"}};
    return prefixes;
}

std::optional<BuiltinType> split_type(const std::string &type)
{
    const auto &prefixes = vector_prefixes();
    if (prefixes.count(type))
        return BuiltinType{type, ""};
    for (const auto &[scalar, prefix] : prefixes) {
        if (!type.starts_with(prefix))
            continue;
        std::string shape = type.substr(prefix.size());
        auto size = [&shape](std::size_t index) {
            return index < shape.size() && shape[index] >= '2' && shape[index] <= '4';
        };
        if (shape.size() == 4 && shape.starts_with("vec") && size(3))
            return BuiltinType{scalar, shape};
        bool matrix = (scalar == "float" || scalar == "double") && shape.starts_with("mat");
        if (matrix && shape.size() == 4 && size(3))
            return BuiltinType{scalar, shape};
        if (matrix && shape.size() == 6 && size(3) && shape[4] == 'x' && size(5))
            return BuiltinType{scalar, shape[3] == shape[5] ? shape.substr(0, 4) : shape};
    }
    return std::nullopt;
}

std::string join_type(const BuiltinType &type)
{
    return type.shape.empty() ? type.scalar : vector_prefixes().at(type.scalar) + type.shape;
}

// The implicit conversions of GLSL: from int to uint, from both to float, from all three to
// double, component by component.
bool converts(const BuiltinType &from, const BuiltinType &to)
{
    static const std::set<std::pair<std::string, std::string>> conversions = {
        {"int", "uint"},   {"int", "float"},   {"uint", "float"},
        {"int", "double"}, {"uint", "double"}, {"float", "double"}};
    return from.shape == to.shape && conversions.count({from.scalar, to.scalar});
}

// The type of an expression where it follows from its literals, variables, declared functions
// and constructors; empty where it does not.
class ExpressionType : public NodeVisitor {
public:
    using NodeVisitor::visit;

    void visit(Literal &literal) override
    {
        if (literal.token == "true" || literal.token == "false")
            type = "bool";
        else
            type = literal.token.find_first_of(".eE") != std::string::npos ? "float" : "int";
    }
    void visit(ParenthesizedExpression &parens) override { parens.expression->visit(*this); }
    void visit(VariableReference &reference) override { type = declared(reference.declaration); }
    void visit(FunctionCall &call) override
    {
        if (call.constructor)
            type = call.name;
        else if (call.declaration)
            type = call.declaration->return_type;
    }
    void visit(MemberAccess &access) override
    {
        if (access.declaration) {
            type = declared(access.declaration);
            return;
        }
        std::optional<BuiltinType> object = split_type(of(*access.left));
        const std::string &member = access.member;
        if (!object || !object->shape.starts_with("vec") || member.empty() || member.size() > 4 ||
            member.find_first_not_of("xyzwrgbastpq") != std::string::npos)
            return;
        std::string shape = member.size() == 1 ? "" : "vec" + std::to_string(member.size());
        type = join_type({object->scalar, shape});
    }
    void visit(UnaryExpression &unary) override
    {
        type = unary.oper == "!" ? "bool" : of(*unary.expression);
    }
    void visit(BinaryExpression &binary) override
    {
        static const std::set<std::string> truth = {
            "<", "<=", ">", ">=", "==", "!=", "&&", "||", "^^"};
        const std::string &oper = binary.oper;
        if (truth.count(oper))
            type = "bool";
        else if (oper == "[")
            type = element(of(*binary.left));
        else if (oper == "," || oper == "?")
            type = of(*binary.right);
        else if (oper == ":")
            type = same(of(*binary.left), of(*binary.right));
        else
            type = arithmetic(oper, of(*binary.left), of(*binary.right));
    }
    void visit(Assignment &assignment) override { type = of(*assignment.left); }

    std::string type;

private:
    static std::string of(Expression &expression)
    {
        ExpressionType inner;
        expression.visit(inner);
        return inner.type;
    }

    static std::string declared(const VariableDeclaration *declaration)
    {
        return declaration && !declaration->array ? declaration->type : std::string();
    }

    static std::string same(const std::string &left, const std::string &right)
    {
        return left == right ? left : std::string();
    }

    // The component of a vector, the column of a matrix.
    static std::string element(const std::string &type)
    {
        std::optional<BuiltinType> split = split_type(type);
        if (!split || split->shape.empty())
            return {};
        if (split->shape.starts_with("vec"))
            return split->scalar;
        return join_type({split->scalar, "vec" + split->shape.substr(split->shape.size() - 1)});
    }

    static std::string arithmetic(const std::string &oper, const std::string &left,
                                  const std::string &right)
    {
        std::optional<BuiltinType> a = split_type(left);
        std::optional<BuiltinType> b = split_type(right);
        if (!a || !b || a->scalar != b->scalar)
            return {};
        bool square = a->shape.size() == 4 && a->shape.starts_with("mat");
        if (a->shape == b->shape)
            return oper != "*" || !a->shape.starts_with("mat") || square ? left : std::string();
        if (a->shape.empty())
            return right;
        if (b->shape.empty())
            return left;
        // A square matrix times a vector of its size, on either side.
        bool b_square = b->shape.size() == 4 && b->shape.starts_with("mat");
        if (oper == "*" && square && b->shape == "vec" + a->shape.substr(3))
            return right;
        if (oper == "*" && b_square && a->shape == "vec" + b->shape.substr(3))
            return left;
        return {};
    }
};

// The value, typed as return_type: converted where GLSL would convert it implicitly or where its
// type is not known; null where GLSL could not convert it.
NodePtr<Expression> as_return_type(const NodePtr<Expression> &value, const std::string &return_type)
{
    ExpressionType deduced;
    value->visit(deduced);
    std::optional<BuiltinType> target = split_type(return_type);
    std::optional<BuiltinType> source = split_type(deduced.type);
    if (deduced.type == return_type || (target && source && *target == *source))
        return value;
    if (deduced.type.empty()) {
        // Nothing converts implicitly to bools, ints or structs.
        if (!target || target->scalar == "bool" || target->scalar == "int")
            return value;
    } else if (!target || !source || !converts(*source, *target)) {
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
    inline_result = nullptr;
    expression->visit(*this);
    if (inline_result)
        expression = inline_result;
    inline_result = nullptr;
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
    inline_result = nullptr;
    FunctionDeclaration *definition = call.declaration ? call.declaration->definition : nullptr;
    if (definition && inlineable_functions.count(definition))
        inline_result = extract(*definition);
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
