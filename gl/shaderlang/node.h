#ifndef QOR_GL_SHADERLANG_NODE_H_
#define QOR_GL_SHADERLANG_NODE_H_

namespace Qor::GL::ProgramSyntax {

class NodeVisitor;

// Root of the shader syntax tree. Nodes are held through counted NodePtr references; a copy
// (clone) is deep: every child held through a reference is cloned too.
class Node {
public:
    virtual ~Node() = default;

    // A new deep copy of this node, owned by the caller.
    virtual Node *clone() const = 0;
    // Calls the visitor's operation for the node's own class.
    virtual void visit(NodeVisitor &visitor) = 0;

    Node &operator=(const Node &) = delete;

protected:
    Node() = default;
    Node(const Node &) = default;
};

} // namespace Qor::GL::ProgramSyntax

#endif
