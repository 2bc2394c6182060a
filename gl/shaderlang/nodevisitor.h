/*
 * Declares the interface through which passes over the syntax tree act on nodes by their class. A
 * node's own visit method calls visitor.visit(*this), and the static type of *this picks the
 * overload, so a pass needs no casts. The node classes are only forward-declared, because their
 * headers include this one.
 */
#ifndef QOR_GL_SHADERLANG_NODEVISITOR_H_
#define QOR_GL_SHADERLANG_NODEVISITOR_H_

namespace Qor::GL::ProgramSyntax {

class Block;
class Literal;
class ParenthesizedExpression;
class VariableReference;
class MemberAccess;
class UnaryExpression;
class BinaryExpression;
class Assignment;
class FunctionCall;
class ExpressionStatement;
class Import;
class Precision;
class Layout;
class InterfaceLayout;
class StructDeclaration;
class VariableDeclaration;
class InterfaceBlock;
class FunctionDeclaration;
class Conditional;
class Iteration;
class Passthrough;
class Return;
class Jump;

// One operation per node class, each doing nothing by default. An assignment is also a binary
// expression, so a visitor that does not treat assignments apart sees them as such.
class NodeVisitor {
public:
    NodeVisitor() = default;
    virtual ~NodeVisitor() = default;

    // An override in a derived class hides the remaining overloads there unless it adds a using
    // declaration, as PrecisionRemover does.
    virtual void visit(Block &) {}
    virtual void visit(Literal &) {}
    virtual void visit(ParenthesizedExpression &) {}
    virtual void visit(VariableReference &) {}
    virtual void visit(MemberAccess &) {}
    virtual void visit(UnaryExpression &) {}
    virtual void visit(BinaryExpression &) {}
    // Has no body here because treating an Assignment as its base class needs the complete type.
    virtual void visit(Assignment &assignment);
    virtual void visit(FunctionCall &) {}
    virtual void visit(ExpressionStatement &) {}
    virtual void visit(Import &) {}
    virtual void visit(Precision &) {}
    virtual void visit(Layout &) {}
    virtual void visit(InterfaceLayout &) {}
    virtual void visit(StructDeclaration &) {}
    virtual void visit(VariableDeclaration &) {}
    virtual void visit(InterfaceBlock &) {}
    virtual void visit(FunctionDeclaration &) {}
    virtual void visit(Conditional &) {}
    virtual void visit(Iteration &) {}
    virtual void visit(Passthrough &) {}
    virtual void visit(Return &) {}
    virtual void visit(Jump &) {}
};

} // namespace Qor::GL::ProgramSyntax

#endif
