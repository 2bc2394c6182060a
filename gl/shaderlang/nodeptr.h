#ifndef QOR_GL_SHADERLANG_NODEPTR_H_
#define QOR_GL_SHADERLANG_NODEPTR_H_

#include "core/refptr.h"

namespace Qor::GL::ProgramSyntax {

// A counted reference to a node. Copying the reference shares the node; clone() makes a deep
// copy, which is what copying a node does with its children.
template <typename T>
class NodePtr : public RefPtr<T> {
public:
    using RefPtr<T>::RefPtr;
    using RefPtr<T>::operator=;

    NodePtr() = default;

    // A reference to a new deep copy of the node, or a null reference.
    NodePtr clone() const { return NodePtr(this->get() ? this->get()->clone() : nullptr); }
};

} // namespace Qor::GL::ProgramSyntax

#endif
