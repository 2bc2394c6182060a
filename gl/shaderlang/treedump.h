/*
 * Each visit appends the text of one node to the text field of its dump. Children are rendered
 * through of, which starts a separate dump and returns its string, so a parent can place them
 * anywhere in its own text. Lists of statements go through statements, which both the block visit
 * and the module form use. The output depends only on the tree, so different sources that parse to
 * the same tree print alike.
 */
#ifndef QOR_GL_SHADERLANG_TREEDUMP_H_
#define QOR_GL_SHADERLANG_TREEDUMP_H_

// A compact text form of a syntax tree for the tests: expressions fully parenthesised with the
// operator first, statements close to their source form, blocks as {...} with braces and <...>
// without.

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/block.h"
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
#include "gl/shaderlang/module.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/passthrough.h"
#include "gl/shaderlang/precision.h"
#include "gl/shaderlang/return.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class TreeDump : public NodeVisitor {
public:
    // The node picks the visit by its real type. A new dump for every call keeps the caller's
    // half-built text apart from the child's.
    static std::string of(Node &node)
    {
        TreeDump dump;
        node.visit(dump);
        return dump.text;
    }

    // The shared statements, then each stage as "[vertex] ...".
    static std::string of(Module &module)
    {
        std::string result = statements(module.shared.content);
        for (Stage &stage : module.stages) {
            // Indexed by StageType, so the order must match that enum: SHARED is 0 and FRAGMENT is
            // 3.
            static const char *const names[] = {"shared", "vertex", "geometry", "fragment"};
            // The space is left out when nothing precedes it: an empty shared section and an empty
            // vertex stage give just "[vertex]".
            result += std::string(result.empty() ? "" : " ") + "[" + names[stage.type] + "]";
            if (!stage.content.body.empty())
                result += " " + statements(stage.content);
        }
        return result;
    }

    std::string text;

    void visit(Block &block) override
    {
        text += (block.use_braces ? "{" : "<") + statements(block) + (block.use_braces ? "}" : ">");
    }
    void visit(Literal &literal) override { text += literal.token; }
    // Marks parentheses that the source had, apart from those the dump adds: (a) gives "(paren
    // a)".
    void visit(ParenthesizedExpression &parens) override { text += "(paren " + of(*parens.expression) + ")"; }
    void visit(VariableReference &reference) override { text += reference.name; }
    void visit(MemberAccess &access) override
    {
        text += "(. " + of(*access.left) + " " + access.member + ")";
    }
    void visit(UnaryExpression &unary) override
    {
        // The position is part of the operator's text, so k++ gives "(post++ k)" and ++k gives
        // "(pre++ k)".
        text += std::string("(") + (unary.prefix ? "pre" : "post") + unary.oper + " " +
                of(*unary.expression) + ")";
    }
    void visit(BinaryExpression &binary) override { binary_text("", binary); }
    // Needs its own visit, since by default an assignment is handled as a binary expression and
    // would lose the "set" mark.
    void visit(Assignment &assignment) override { binary_text("set", assignment); }
    void visit(FunctionCall &call) override
    {
        text += std::string("(") + (call.constructor ? "ctor " : "call ") + call.name;
        for (const auto &argument : call.arguments)
            text += " " + of(*argument);
        text += ")";
    }
    void visit(ExpressionStatement &statement) override { text += of(*statement.expression) + ";"; }
    void visit(Import &import) override { text += "import " + import.module + ";"; }
    void visit(Precision &precision) override
    {
        text += "precision " + precision.precision + " " + precision.type + ";";
    }
    void visit(Layout &layout) override
    {
        text += "layout(";
        for (const Layout::Qualifier &qualifier : layout.qualifiers) {
            // Compares addresses, not contents, to find the first qualifier, so equal qualifiers
            // are still separated. The loop variable must stay a reference: a copy would never
            // have the address of the front element.
            if (&qualifier != &layout.qualifiers.front())
                text += ", ";
            text += qualifier.identifier;
            if (!qualifier.value.empty())
                text += "=" + qualifier.value;
        }
        text += ")";
    }
    void visit(InterfaceLayout &layout) override
    {
        text += of(layout.layout) + " " + layout.interface + ";";
    }
    void visit(StructDeclaration &strct) override
    {
        text += "struct " + strct.name + " " + of(strct.members) + ";";
    }
    void visit(VariableDeclaration &variable) override
    {
        if (variable.layout)
            text += of(*variable.layout) + " ";
        if (variable.constant)
            text += "const ";
        // The qualifiers come out in this fixed order, whatever their order in the source, and
        // empty ones leave no extra space. A flat highp input n of type vec3 gives "flat in highp
        // vec3 n;".
        for (const std::string *qualifier : {&variable.sampling, &variable.interpolation,
                                             &variable.interface, &variable.precision})
            if (!qualifier->empty())
                text += *qualifier + " ";
        text += variable.type + " " + variable.name;
        // An array without a size prints "[]", which keeps it apart from a plain variable.
        if (variable.array)
            text += "[" + (variable.array_size ? of(*variable.array_size) : "") + "]";
        if (variable.init_expression)
            text += " = " + of(*variable.init_expression);
        text += ";";
    }
    void visit(InterfaceBlock &iface) override
    {
        text += iface.interface + " " + iface.name + " " + of(iface.members);
        // The array mark depends on an instance name: a block without one prints no brackets even
        // if array is set.
        if (!iface.instance_name.empty())
            text += " " + iface.instance_name + (iface.array ? "[]" : "");
        text += ";";
    }
    void visit(FunctionDeclaration &function) override
    {
        text += function.return_type + " " + function.name + "(";
        for (const auto &parameter : function.parameters) {
            // The list holds pointers, so the first parameter is recognised by the node it points
            // to.
            if (parameter.get() != function.parameters.front().get())
                text += ", ";
            // A parameter shows only its interface, type and name. A test of its array size or
            // precision has to look at the declaration itself.
            if (!parameter->interface.empty())
                text += parameter->interface + " ";
            text += parameter->type + " " + parameter->name;
        }
        text += ")";
        // Only the declaration that is its own definition prints a body. A prototype ends in ";"
        // even when its definition points to another declaration.
        text += function.definition == &function ? " " + of(function.body) : ";";
    }
    void visit(Conditional &conditional) override
    {
        text += "if " + of(*conditional.condition) + " " + of(conditional.body);
        // An empty else branch is dropped, so it looks the same as no else at all.
        if (!conditional.else_body.body.empty())
            text += " else " + of(conditional.else_body);
    }
    void visit(Iteration &iteration) override
    {
        // A loop with nothing but a condition prints as while, so for (; c; ) and while (c) give
        // the same text.
        if (!iteration.init_statement && !iteration.loop_expression && iteration.condition) {
            text += "while " + of(*iteration.condition) + " " + of(iteration.body);
            return;
        }
        text += "for (";
        // The init statement brings its own ";", so one is added only when it is missing. The
        // header for (j = 0; ; ) becomes "for ((set= j 0);;)".
        text += iteration.init_statement ? of(*iteration.init_statement) : ";";
        text += iteration.condition ? " " + of(*iteration.condition) : "";
        text += ";";
        text += iteration.loop_expression ? " " + of(*iteration.loop_expression) : "";
        text += ") " + of(iteration.body);
    }
    void visit(Passthrough &passthrough) override
    {
        text += "passthrough";
        if (passthrough.subscript)
            text += "[" + of(*passthrough.subscript) + "]";
        text += ";";
    }
    void visit(Return &ret) override
    {
        text += "return";
        if (ret.expression)
            text += " " + of(*ret.expression);
        text += ";";
    }
    void visit(Jump &jump) override { text += jump.keyword + ";"; }

    // The statements of a block, without the block's own brackets.
    static std::string statements(Block &block)
    {
        std::string result;
        for (const auto &statement : block.body)
            result += (result.empty() ? "" : " ") + of(*statement);
        return result;
    }

private:
    // The kind stands directly before the operator: a = b gives "(set= a b)", while c * d[0] gives
    // "(* c ([ d 0))".
    void binary_text(const std::string &kind, BinaryExpression &binary)
    {
        text += "(" + kind + binary.oper + " " + of(*binary.left) + " " + of(*binary.right) + ")";
    }
};

} // namespace Qor::GL::ProgramSyntax

#endif
