#ifndef QOR_GL_SHADERLANG_NODECONTAINER_H_
#define QOR_GL_SHADERLANG_NODECONTAINER_H_

#include <utility>

namespace Qor::GL::ProgramSyntax {

// A container of node references whose copy holds clones of the nodes. Adding a reference taken
// from elsewhere shares that node, which is how statements move between trees without copying.
template <typename C>
class NodeContainer : public C {
public:
    using C::C;

    NodeContainer() = default;
    NodeContainer(const NodeContainer &other)
        : C(other)
    {
        for (auto &node : *this)
            node = node.clone();
    }
    NodeContainer(NodeContainer &&) noexcept = default;

    NodeContainer &operator=(const NodeContainer &other)
    {
        NodeContainer copy(other);
        this->swap(copy);
        return *this;
    }
    NodeContainer &operator=(NodeContainer &&) noexcept = default;
};

} // namespace Qor::GL::ProgramSyntax

#endif
