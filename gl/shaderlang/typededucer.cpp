/*
 * Works out the GLSL type name of an expression from its operands upwards and tells which types
 * are the same or convert. Built-in names are split into scalar and shape, compared or changed in
 * that form and joined again. An empty string stands for an unknown type and mostly carries
 * upwards, except where the operator or function alone fixes the result. References, members and
 * calls use the declaration they are linked to, so linking has to come first; without a link, only
 * built-in names and swizzles are recognised.
 */
#include "gl/shaderlang/typededucer.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// A built-in type as its scalar type and its shape: empty for a scalar, "vecN", "matN" or
// "matCxR".
struct BuiltinType {
    std::string scalar;
    std::string shape;

    // Compares meaning rather than spelling, because split_type reduces mat3x3 to the shape
    // "mat3".
    bool operator==(const BuiltinType &) const = default;
};

const std::map<std::string, std::string> &vector_prefixes()
{
    static const std::map<std::string, std::string> prefixes = {
        {"bool", "b"}, {"int", "i"}, {"uint", "u"}, {"float", ""}, {"double", "d"}};
    return prefixes;
}

// Gives no value for anything but built-in scalars, vectors and matrices: structs, samplers,
// arrays such as float[] and the empty name all fail.
std::optional<BuiltinType> split_type(const std::string &type)
{
    const auto &prefixes = vector_prefixes();
    if (prefixes.count(type))
        return BuiltinType{type, ""};
    // The empty prefix of float fits every name, so the exact length and digit tests have to
    // decide. ivec3 fails as a float shape with its five characters, then matches under "i" as int
    // and "vec3".
    for (const auto &[scalar, prefix] : prefixes) {
        if (!type.starts_with(prefix))
            continue;
        std::string shape = type.substr(prefix.size());
        auto size = [&shape](std::size_t index) {
            return index < shape.size() && shape[index] >= '2' && shape[index] <= '4';
        };
        if (shape.size() == 4 && shape.starts_with("vec") && size(3))
            return BuiltinType{scalar, shape};
        // Only float and double have matrices, so imat2 is not a type.
        bool matrix = (scalar == "float" || scalar == "double") && shape.starts_with("mat");
        if (matrix && shape.size() == 4 && size(3))
            return BuiltinType{scalar, shape};
        // Square matrices are cut to the short form, on which is_square and the shape comparisons
        // rely: mat3x3 becomes "mat3", mat2x3 stays.
        if (matrix && shape.size() == 6 && size(3) && shape[4] == 'x' && size(5))
            return BuiltinType{scalar, shape[3] == shape[5] ? shape.substr(0, 4) : shape};
    }
    return std::nullopt;
}

// A scalar keeps its full name, since the prefix alone is no type. The scalar must be one from the
// prefix table, or at throws.
std::string join_type(const BuiltinType &type)
{
    return type.shape.empty() ? type.scalar : vector_prefixes().at(type.scalar) + type.shape;
}

bool is_square(const std::string &shape)
{
    return shape.size() == 4 && shape.starts_with("mat");
}

// The element of an array, the component of a vector, the column of a matrix.
std::string element(const std::string &type)
{
    if (type.ends_with("[]"))
        return type.substr(0, type.size() - 2);
    std::optional<BuiltinType> split = split_type(type);
    if (!split || split->shape.empty())
        return {};
    if (split->shape.starts_with("vec"))
        return split->scalar;
    // The last digit is the number of rows, which is the length of a column: dmat2x3 gives dvec3
    // and mat4 gives vec4.
    return join_type({split->scalar, "vec" + split->shape.substr(split->shape.size() - 1)});
}

std::string arithmetic(const std::string &oper, const std::string &left, const std::string &right)
{
    std::optional<BuiltinType> a = split_type(left);
    std::optional<BuiltinType> b = split_type(right);
    // Implicit conversions are not applied here: an int plus a float is unknown, not float.
    if (!a || !b || a->scalar != b->scalar)
        return {};
    // Equal shapes work component by component, but a matrix product needs square operands: mat2x3
    // + mat2x3 is mat2x3, while mat2x3 * mat2x3 has no type.
    if (a->shape == b->shape)
        return oper != "*" || !a->shape.starts_with("mat") || is_square(a->shape) ? left
                                                                                 : std::string();
    // A scalar combines with every component of the other side, so float * vec3 is vec3 in either
    // order.
    if (a->shape.empty())
        return right;
    if (b->shape.empty())
        return left;
    // A square matrix times a vector of its size, on either side.
    if (oper == "*" && is_square(a->shape) && b->shape == "vec" + a->shape.substr(3))
        return right;
    if (oper == "*" && is_square(b->shape) && a->shape == "vec" + b->shape.substr(3))
        return left;
    return {};
}

std::string declared(const VariableDeclaration *declaration)
{
    if (!declaration)
        return {};
    // The size is left out, so arrays of one element type and different lengths have the same type
    // name. element takes the brackets off again.
    return declaration->array ? declaration->type + "[]" : declaration->type;
}

} // namespace

std::string ProgramCompiler::TypeDeducer::type_of(Expression &expression)
{
    return TypeDeducer(nullptr).deduce(expression);
}

std::string ProgramCompiler::TypeDeducer::type_of(Expression &expression, Cache &cache)
{
    return TypeDeducer(&cache).deduce(expression);
}

std::string ProgramCompiler::TypeDeducer::deduce(Expression &expression) const
{
    // The cache is keyed by the address of the node. It must be dropped when the tree changes, or
    // a changed node, or a new one at an old address, would get the old type.
    if (known_types) {
        auto known = known_types->find(&expression);
        if (known != known_types->end())
            return known->second;
    }
    // A separate deducer starts with an empty type and keeps a nested deduction from overwriting
    // this one's result. It shares the cache, so operands are stored as well.
    TypeDeducer deducer(known_types);
    expression.visit(deducer);
    // Unknown results are stored too, so a failed deduction is not repeated.
    if (known_types)
        known_types->emplace(&expression, deducer.type);
    return deducer.type;
}

bool ProgramCompiler::TypeDeducer::same_type(const std::string &a, const std::string &b)
{
    // Names that do not split, such as structs and arrays, match only by spelling. Two unknown
    // types are both empty and count as the same.
    if (a == b)
        return true;
    std::optional<BuiltinType> split_a = split_type(a);
    std::optional<BuiltinType> split_b = split_type(b);
    return split_a && split_b && *split_a == *split_b;
}

// From int to uint, from both to float, from all three to double, component by component.
bool ProgramCompiler::TypeDeducer::converts(const std::string &from, const std::string &to)
{
    static const std::set<std::pair<std::string, std::string>> conversions = {
        {"int", "uint"},   {"int", "float"},   {"uint", "float"},
        {"int", "double"}, {"uint", "double"}, {"float", "double"}};
    std::optional<BuiltinType> source = split_type(from);
    std::optional<BuiltinType> target = split_type(to);
    // Shapes must match, so ivec2 converts to vec2 but not to vec3. A type does not convert to
    // itself here; same_type covers that case.
    return source && target && source->shape == target->shape &&
           conversions.count({source->scalar, target->scalar});
}

bool ProgramCompiler::TypeDeducer::takes_conversions(const std::string &type)
{
    std::optional<BuiltinType> split = split_type(type);
    // bool and int are never the target in the table of converts, while the other three scalars
    // are. A new conversion there may need a change here.
    return split && split->scalar != "bool" && split->scalar != "int";
}

void ProgramCompiler::TypeDeducer::visit(Literal &literal)
{
    if (literal.token == "true" || literal.token == "false")
        type = "bool";
    else
        type = literal.token.find_first_of(".eE") != std::string::npos ? "float" : "int";
}

void ProgramCompiler::TypeDeducer::visit(ParenthesizedExpression &parens)
{
    // Uses this same deducer instead of deduce, so the inner expression gets no cache entry of its
    // own.
    parens.expression->visit(*this);
}

void ProgramCompiler::TypeDeducer::visit(VariableReference &reference)
{
    // A linked declaration comes before the table of built-in names. A name found in neither
    // leaves the type empty.
    if (reference.declaration) {
        type = declared(reference.declaration);
        return;
    }
    static const std::map<std::string, std::string> builtin_variables = {
        {"gl_FragCoord", "vec4"},  {"gl_FragColor", "vec4"},  {"gl_FrontFacing", "bool"},
        {"gl_PointCoord", "vec2"}, {"gl_FragDepth", "float"}, {"gl_VertexID", "int"},
        {"gl_InstanceID", "int"},  {"gl_PrimitiveID", "int"}, {"gl_Position", "vec4"}};
    auto builtin = builtin_variables.find(reference.name);
    if (builtin != builtin_variables.end())
        type = builtin->second;
}

void ProgramCompiler::TypeDeducer::visit(MemberAccess &access)
{
    if (access.declaration) {
        type = declared(access.declaration);
        return;
    }
    std::optional<BuiltinType> object = split_type(deduce(*access.left));
    const std::string &member = access.member;
    if (!object || !object->shape.starts_with("vec") || member.empty() || member.size() > 4 ||
        member.find_first_not_of("xyzwrgbastpq") != std::string::npos)
        return;
    // The number of letters gives the size: on an ivec3, .x is int and .xy is ivec2.
    std::string shape = member.size() == 1 ? "" : "vec" + std::to_string(member.size());
    type = join_type({object->scalar, shape});
}

void ProgramCompiler::TypeDeducer::visit(UnaryExpression &unary)
{
    type = unary.oper == "!" ? "bool" : deduce(*unary.expression);
}

void ProgramCompiler::TypeDeducer::visit(BinaryExpression &binary)
{
    static const std::set<std::string> truth = {"<", "<=", ">", ">=", "==", "!=", "&&", "||", "^^"};
    const std::string &oper = binary.oper;
    // These give a single bool even for vectors, so the operands are not looked at and may be
    // unknown.
    if (truth.count(oper)) {
        type = "bool";
    } else if (oper == "[") {
        type = element(deduce(*binary.left));
    } else if (oper == "," || oper == "?") {
        // The choice c ? a : b is a "?" node whose right operand is a ":" node, so its type comes
        // from the branch below.
        type = deduce(*binary.right);
    } else if (oper == ":") {
        std::string left = deduce(*binary.left);
        // Both results of a choice must have the same type name; an int and a float leave it
        // unknown.
        type = left == deduce(*binary.right) ? left : std::string();
    } else {
        type = arithmetic(oper, deduce(*binary.left), deduce(*binary.right));
    }
}

void ProgramCompiler::TypeDeducer::visit(Assignment &assignment)
{
    // The target alone decides. Handled as a binary expression, x = 1 with a float x would mix
    // float and int and come out unknown.
    type = deduce(*assignment.left);
}

void ProgramCompiler::TypeDeducer::visit(FunctionCall &call)
{
    // A constructor is named after the type it makes. A function declared in the shader comes
    // before a built-in one of the same name.
    if (call.constructor)
        type = call.name;
    else if (call.declaration)
        type = call.declaration->return_type;
    else
        type = builtin_result(call);
}

// The result types of the built-in functions that shaders use most, from their arguments.
std::string ProgramCompiler::TypeDeducer::builtin_result(const FunctionCall &call) const
{
    static const std::set<std::string> like_first = {
        "radians", "degrees",  "sin",       "cos",         "tan",      "asin",  "acos",
        "atan",    "sinh",     "cosh",      "tanh",        "pow",      "exp",   "log",
        "exp2",    "log2",     "sqrt",      "inversesqrt", "abs",      "sign",  "floor",
        "trunc",   "round",    "ceil",      "fract",       "mod",      "min",   "max",
        "clamp",   "mix",      "normalize", "faceforward", "reflect",  "refract", "cross",
        "dFdx",    "dFdy",     "fwidth",    "inverse",     "not",      "roundEven"};
    static const std::set<std::string> like_last = {"step", "smoothstep"};
    static const std::set<std::string> scalar_of_first = {"length", "distance", "dot",
                                                          "determinant"};
    static const std::set<std::string> component_tests = {
        "lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual", "equal", "notEqual"};
    static const std::set<std::string> not_sampling = {"textureSize", "textureQueryLod",
                                                       "textureQueryLevels"};

    const std::string &name = call.name;
    if (name == "any" || name == "all")
        return "bool";
    if (call.arguments.empty())
        return {};
    std::string first = deduce(*call.arguments.front());
    if (like_first.count(name))
        return first;
    // The edges may be scalars while the value is a vector, so the last argument decides:
    // step(0.5, v) has the type of v.
    if (like_last.count(name))
        return deduce(*call.arguments.back());
    std::optional<BuiltinType> split = split_type(first);
    if (scalar_of_first.count(name))
        return split ? split->scalar : std::string();
    // The result has one bool per component: lessThan on two ivec3 gives bvec3.
    if (component_tests.count(name))
        return split ? join_type({"bool", split->shape}) : std::string();
    if (name == "transpose" && split && split->shape.starts_with("mat")) {
        const std::string &shape = split->shape;
        // Columns and rows change places, so mat2x3 gives "mat3x2". The std::string makes the
        // digits append as characters instead of moving a pointer.
        return is_square(shape) ? first
                                : join_type({split->scalar, std::string("mat") + shape[5] + "x" +
                                                                shape[3]});
    }
    // The dialect's samplers are all float samplers; only the modern shadow lookups give one
    // value.
    bool modern = name.starts_with("texture") && !not_sampling.count(name);
    bool legacy = name.starts_with("shadow");
    if (modern || legacy) {
        // The sampler's type name tells a shadow lookup: texture on a sampler2DShadow is float,
        // while shadow2D and textureGather give vec4.
        bool shadow = first.find("Shadow") != std::string::npos && modern &&
                      !name.starts_with("textureGather");
        return shadow ? "float" : "vec4";
    }
    return {};
}

} // namespace Qor::GL
