#ifndef QOR_GL_SHADERLANG_TYPEDEDUCER_H_
#define QOR_GL_SHADERLANG_TYPEDEDUCER_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/programcompiler.h"

#include <string>
#include <unordered_map>

namespace Qor::GL {

// The type of an expression where it follows from its literals, bound variables, declared
// functions, constructors and the common built-in functions and variables; empty where it does
// not. An array variable has its element type followed by "[]".
class ProgramCompiler::TypeDeducer : public ProgramSyntax::NodeVisitor {
public:
    using NodeVisitor::visit;

    // Types deduced before, by expression. They hold while the calls and variables inside
    // the expressions keep their bindings.
    using Cache = std::unordered_map<const ProgramSyntax::Expression *, std::string>;

    static std::string type_of(ProgramSyntax::Expression &expression);
    // Deduces each expression and each of its parts only once over the calls with one cache.
    static std::string type_of(ProgramSyntax::Expression &expression, Cache &cache);

    // Whether two type names stand for one type, as mat2 and mat2x2 do.
    static bool same_type(const std::string &a, const std::string &b);
    // Whether GLSL converts a value of type from to type to implicitly.
    static bool converts(const std::string &from, const std::string &to);
    // Whether some other type converts to the type implicitly: false for bools, ints and structs.
    static bool takes_conversions(const std::string &type);

    void visit(ProgramSyntax::Literal &literal) override;
    void visit(ProgramSyntax::ParenthesizedExpression &parens) override;
    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::MemberAccess &access) override;
    void visit(ProgramSyntax::UnaryExpression &unary) override;
    void visit(ProgramSyntax::BinaryExpression &binary) override;
    void visit(ProgramSyntax::Assignment &assignment) override;
    void visit(ProgramSyntax::FunctionCall &call) override;

    std::string type;

private:
    explicit TypeDeducer(Cache *cache)
        : known_types(cache)
    {}

    // Through the cache where there is one.
    std::string deduce(ProgramSyntax::Expression &expression) const;
    std::string builtin_result(const ProgramSyntax::FunctionCall &call) const;

    Cache *known_types;
};

} // namespace Qor::GL

#endif
