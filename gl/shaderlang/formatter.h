#ifndef QOR_GL_SHADERLANG_FORMATTER_H_
#define QOR_GL_SHADERLANG_FORMATTER_H_

#include "gl/shaderlang/visitor.h"

#include <functional>
#include <string>

namespace Qor::GL {

// Prints a finished stage as GLSL: the version line, the extension directives and the
// statements, with #line directives so that the driver's line numbers name the module lines.
// Statements from consecutive source lines go on consecutive output lines.
class ProgramCompiler::Formatter : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;
    using ExtensionName = std::function<std::string(const Extension &)>;

    // extension_name gives the directive name of each required extension; a stage that requires
    // extensions cannot be printed without it.
    explicit Formatter(ExtensionName extension_name = {});

    void apply(ProgramSyntax::Stage &target) override;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::Literal &literal) override;
    void visit(ProgramSyntax::ParenthesizedExpression &parens) override;
    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::MemberAccess &access) override;
    void visit(ProgramSyntax::UnaryExpression &unary) override;
    void visit(ProgramSyntax::BinaryExpression &binary) override;
    void visit(ProgramSyntax::Assignment &assignment) override;
    void visit(ProgramSyntax::FunctionCall &call) override;
    void visit(ProgramSyntax::ExpressionStatement &statement) override;
    void visit(ProgramSyntax::Import &import) override;
    void visit(ProgramSyntax::Precision &precision) override;
    void visit(ProgramSyntax::Layout &layout) override;
    void visit(ProgramSyntax::InterfaceLayout &layout) override;
    void visit(ProgramSyntax::StructDeclaration &strct) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::InterfaceBlock &iface) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::Conditional &conditional) override;
    void visit(ProgramSyntax::Iteration &iteration) override;
    void visit(ProgramSyntax::Return &ret) override;
    void visit(ProgramSyntax::Jump &jump) override;

    // Adds text; each newline moves the output position one source line on.
    void append(const std::string &text);
    void push(char character);
    // Moves the output position to a statement's source position.
    void set_source(int index, unsigned line);

    std::string formatted;

private:
    std::string indentation() const;
    std::string interface_qualifier(const ProgramSyntax::VariableDeclaration &variable) const;
    void visit_else(ProgramSyntax::Conditional &conditional);

    ExtensionName extension_name;
    int source_index = 0;
    unsigned source_line = 1;
    unsigned indent = 0;
    // Blocks entered; the stage content is at depth 0.
    unsigned depth = 0;
    bool parameter_list = false;
    // The next block is printed with braces whatever it holds.
    bool force_braces = false;
    std::string block_interface;
};

} // namespace Qor::GL

#endif
