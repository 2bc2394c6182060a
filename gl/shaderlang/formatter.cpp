/*
 * Turns the syntax tree of a stage into GLSL text, gathered in one string. apply writes the header
 * and then starts the walk, in which each visit method appends its own tokens and visits its
 * children in print order. Most text goes through append, which counts newlines, so that
 * set_source can compare the output position with a statement's source position. The Block visit
 * separates and indents statements, so a statement's own method starts and ends without a newline.
 */
#include "gl/shaderlang/formatter.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/conditional.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/import.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/interfacelayout.h"
#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/jump.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/precision.h"
#include "gl/shaderlang/return.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <cstdio>
#include <stdexcept>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

std::string version_number(const Version &version)
{
    // The minor number takes at least two digits: 3 and 30 give "330", 3 and 0 give "300".
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u%02u", unsigned(version.major),
                  unsigned(version.minor));
    return digits;
}

bool unbraced_single(const Block &block)
{
    return !block.use_braces && block.body.size() == 1;
}

// An if without else at the end of the statement would take an else that follows it.
bool ends_with_open_if(Statement &statement)
{
    // Follows the statement that is printed last: an if leads on through its else, a loop through
    // its body, and braces end the search. For "for(;;) if(b) break;" the loop leads to an if
    // without else, so the result is true.
    if (auto *conditional = dynamic_cast<Conditional *>(&statement)) {
        if (conditional->else_body.body.empty())
            return true;
        return unbraced_single(conditional->else_body) &&
               ends_with_open_if(*conditional->else_body.body.front());
    }
    if (auto *iteration = dynamic_cast<Iteration *>(&statement))
        return unbraced_single(iteration->body) && ends_with_open_if(*iteration->body.body.front());
    return false;
}

} // namespace

ProgramCompiler::Formatter::Formatter(ExtensionName name_of_extension)
    : extension_name(std::move(name_of_extension))
{}

// Neither the text nor the output position is reset here, so a second call would add its stage to
// the first.
void ProgramCompiler::Formatter::apply(Stage &target)
{
    // Header lines have no source line of their own, so they bypass append.
    if (target.required_version.major || target.required_version.minor)
        formatted += "#version " + version_number(target.required_version) + "\n";
    // Checked before the loop, where calling an empty std::function would throw bad_function_call
    // instead.
    if (!target.required_extensions.empty() && !extension_name)
        throw std::logic_error("Formatter: no names given for the required extensions");
    for (const Extension *extension : target.required_extensions)
        formatted += "#extension " + extension_name(*extension) + ": require\n";
    if (!target.required_extensions.empty())
        formatted += "\n";
    Visitor::apply(target);
}

void ProgramCompiler::Formatter::append(const std::string &text)
{
    if (text.empty())
        return;
    // "a - -b" must not become "a--b".
    if (!formatted.empty() && (text[0] == '+' || text[0] == '-') && formatted.back() == text[0])
        formatted += ' ';
    formatted += text;
    for (char character : text) {
        if (character == '\n')
            ++source_line;
    }
}

void ProgramCompiler::Formatter::push(char character)
{
    append(std::string(1, character));
}

// Must be called at the start of an output line, since a directive needs a line of its own. Source
// 0 has no lines to name, so staying in it prints nothing.
void ProgramCompiler::Formatter::set_source(int index, unsigned line)
{
    if (index == source_index && (index == 0 || line == source_line))
        return;
    if (index == source_index && line == source_line + 1) {
        formatted += '\n';
    } else {
        bool counts_next_line = stage && stage->required_version >= Version(3, 30);
        formatted += "#line " + std::to_string(counts_next_line || line == 0 ? line : line - 1) + " " +
                     std::to_string(index) + "\n";
    }
    source_index = index;
    source_line = line;
}

std::string ProgramCompiler::Formatter::indentation() const
{
    return std::string(indent * 2, ' ');
}

void ProgramCompiler::Formatter::visit(Block &block)
{
    bool nested = depth > 0;
    // The stage content at depth 0 stays bare. Further in, a single statement can do without
    // braces, but none or several cannot. A function body or member list with one entry therefore
    // relies on use_braces.
    bool braces = block.use_braces || force_braces || (nested && block.body.size() != 1);
    // Cleared before the statements are visited, so that the request covers this block and not
    // those inside it.
    force_braces = false;
    unsigned outer_indent = indent;
    if (braces)
        append(indentation() + "{\n");
    if (braces || nested)
        ++indent;
    ++depth;

    bool first = true;
    for (const auto &statement : block.body) {
        if (!first)
            push('\n');
        first = false;
        // Comes after the separating newline and before the indentation; otherwise a directive
        // could land in the middle of a line.
        set_source(statement->source, statement->line);
        append(indentation());
        statement->visit(*this);
    }

    --depth;
    indent = outer_indent;
    if (braces)
        append("\n" + indentation() + "}");
}

void ProgramCompiler::Formatter::visit(Literal &literal)
{
    append(literal.token);
}

void ProgramCompiler::Formatter::visit(ParenthesizedExpression &parens)
{
    push('(');
    parens.expression->visit(*this);
    push(')');
}

void ProgramCompiler::Formatter::visit(VariableReference &reference)
{
    append(reference.name);
}

void ProgramCompiler::Formatter::visit(MemberAccess &access)
{
    access.left->visit(*this);
    append("." + access.member);
}

void ProgramCompiler::Formatter::visit(UnaryExpression &unary)
{
    if (unary.prefix)
        append(unary.oper);
    unary.expression->visit(*this);
    if (!unary.prefix)
        append(unary.oper);
}

void ProgramCompiler::Formatter::visit(BinaryExpression &binary)
{
    binary.left->visit(*this);
    append(binary.oper);
    binary.right->visit(*this);
    append(binary.after);
}

void ProgramCompiler::Formatter::visit(Assignment &assignment)
{
    assignment.left->visit(*this);
    append(" " + assignment.oper + " ");
    assignment.right->visit(*this);
}

void ProgramCompiler::Formatter::visit(FunctionCall &call)
{
    append(call.name + "(");
    bool first = true;
    for (const auto &argument : call.arguments) {
        if (!first)
            append(", ");
        first = false;
        argument->visit(*this);
    }
    push(')');
}

void ProgramCompiler::Formatter::visit(ExpressionStatement &statement)
{
    statement.expression->visit(*this);
    push(';');
}

void ProgramCompiler::Formatter::visit(Import &import)
{
    append("import " + import.module + ";");
}

void ProgramCompiler::Formatter::visit(Precision &precision)
{
    append("precision " + precision.precision + " " + precision.type + ";");
}

void ProgramCompiler::Formatter::visit(Layout &layout)
{
    // A pass may have taken every qualifier out; "layout()" is not GLSL.
    if (layout.qualifiers.empty())
        return;
    append("layout(");
    bool first = true;
    for (const auto &qualifier : layout.qualifiers) {
        if (!first)
            append(", ");
        first = false;
        append(qualifier.identifier);
        if (!qualifier.value.empty())
            append("=" + qualifier.value);
    }
    push(')');
}

void ProgramCompiler::Formatter::visit(InterfaceLayout &layout)
{
    // The Layout visit alone would print nothing, but the interface and semicolon would still
    // follow.
    if (layout.layout.qualifiers.empty())
        return;
    layout.layout.visit(*this);
    append(" " + layout.interface + ";");
}

void ProgramCompiler::Formatter::visit(StructDeclaration &strct)
{
    append("struct " + strct.name + "\n");
    strct.members.visit(*this);
    push(';');
}

std::string
ProgramCompiler::Formatter::interface_qualifier(const VariableDeclaration &variable) const
{
    // Parameters keep "in" and "out": they are no stage interface.
    bool old_form = stage && !parameter_list && !(stage->required_version >= Version(1, 30));
    // An unset version counts as old too. A fragment output matches none of these cases and stays
    // "out".
    if (old_form && stage->type == VERTEX && variable.interface == "in")
        return "attribute";
    if (old_form && stage->type == VERTEX && variable.interface == "out")
        return "varying";
    if (old_form && stage->type == FRAGMENT && variable.interface == "in")
        return "varying";
    return variable.interface;
}

// GLSL before 4.20 accepts qualifiers only in a fixed order, so the order of these steps matters:
// interpolation goes before the interface, and precision right before the type.
void ProgramCompiler::Formatter::visit(VariableDeclaration &variable)
{
    if (variable.layout && !variable.layout->qualifiers.empty()) {
        variable.layout->visit(*this);
        push(' ');
    }
    if (variable.constant)
        append("const ");
    if (!variable.interpolation.empty())
        append(variable.interpolation + " ");
    if (!variable.sampling.empty())
        append(variable.sampling + " ");
    // A member does not repeat the interface that its block has already stated.
    if (!variable.interface.empty() && variable.interface != block_interface)
        append(interface_qualifier(variable) + " ");
    if (!variable.precision.empty())
        append(variable.precision + " ");
    append(variable.type + " " + variable.name);
    if (variable.array) {
        push('[');
        if (variable.array_size)
            variable.array_size->visit(*this);
        push(']');
    }
    if (variable.init_expression) {
        append(" = ");
        variable.init_expression->visit(*this);
    }
    // A parameter is ended by the comma or parenthesis of its list instead.
    if (!parameter_list)
        push(';');
}

void ProgramCompiler::Formatter::visit(InterfaceBlock &iface)
{
    append(iface.interface + " " + iface.name + "\n");
    std::string previous_interface = block_interface;
    block_interface = iface.interface;
    iface.members.visit(*this);
    block_interface = previous_interface;
    push(';');
}

void ProgramCompiler::Formatter::visit(FunctionDeclaration &function)
{
    append(function.return_type + " " + function.name + "(");
    bool first = true;
    for (const auto &parameter : function.parameters) {
        if (!first)
            append(", ");
        first = false;
        parameter_list = true;
        parameter->visit(*this);
        parameter_list = false;
    }
    push(')');
    // Only a declaration that is its own definition prints a body; a prototype ends in a
    // semicolon.
    if (function.definition == &function) {
        push('\n');
        function.body.visit(*this);
    } else {
        push(';');
    }
}

void ProgramCompiler::Formatter::visit(Conditional &conditional)
{
    append("if(");
    conditional.condition->visit(*this);
    append(")\n");
    // Set after the condition and right before the body, because the next Block visited uses up
    // the flag. Without it, "if(a) { if(b) x; } else y;" would lose its braces and the else would
    // join if(b).
    force_braces = !conditional.else_body.body.empty() && unbraced_single(conditional.body) &&
                   ends_with_open_if(*conditional.body.body.front());
    conditional.body.visit(*this);
    visit_else(conditional);
}

void ProgramCompiler::Formatter::visit_else(Conditional &conditional)
{
    Block &else_body = conditional.else_body;
    if (else_body.body.empty())
        return;
    // A lone if in the else part bypasses the Block visit, so a chain of "else if" keeps one
    // indentation.
    auto *chained = else_body.body.size() == 1 ? dynamic_cast<Conditional *>(else_body.body.front().get())
                                               : nullptr;
    push('\n');
    if (chained) {
        // Any directive has to be out before "else" is written, as the if continues on that same
        // line.
        set_source(chained->source, chained->line);
        append(indentation() + "else ");
        chained->visit(*this);
    } else {
        append(indentation() + "else\n");
        else_body.visit(*this);
    }
}

void ProgramCompiler::Formatter::visit(Iteration &iteration)
{
    // "while" cannot go without a condition, so a loop with no parts at all prints as "for(;;)".
    if (iteration.init_statement || iteration.loop_expression || !iteration.condition) {
        append("for(");
        // The init statement prints its own semicolon.
        if (iteration.init_statement)
            iteration.init_statement->visit(*this);
        else
            push(';');
        if (iteration.condition) {
            push(' ');
            iteration.condition->visit(*this);
        }
        push(';');
        if (iteration.loop_expression) {
            push(' ');
            iteration.loop_expression->visit(*this);
        }
    } else {
        append("while(");
        iteration.condition->visit(*this);
    }
    push(')');
    // The Block visit would spread an empty body over three lines.
    if (iteration.body.body.empty()) {
        append(" { }");
    } else {
        push('\n');
        iteration.body.visit(*this);
    }
}

void ProgramCompiler::Formatter::visit(Return &ret)
{
    append("return");
    if (ret.expression) {
        push(' ');
        ret.expression->visit(*this);
    }
    push(';');
}

void ProgramCompiler::Formatter::visit(Jump &jump)
{
    append(jump.keyword + ";");
}

} // namespace Qor::GL
