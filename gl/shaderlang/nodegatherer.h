#ifndef QOR_GL_SHADERLANG_NODEGATHERER_H_
#define QOR_GL_SHADERLANG_NODEGATHERER_H_

#include "gl/shaderlang/visitor.h"

#include <vector>

namespace Qor::GL {

// Collects the nodes of one class, in source order.
template <typename T>
class ProgramCompiler::NodeGatherer : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(T &node) override { nodes.push_back(&node); }

    std::vector<T *> nodes;
};

} // namespace Qor::GL

#endif
