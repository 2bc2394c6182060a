#ifndef QOR_GL_SHADERLANG_NODEARRAY_H_
#define QOR_GL_SHADERLANG_NODEARRAY_H_

#include "gl/shaderlang/nodecontainer.h"
#include "gl/shaderlang/nodeptr.h"

#include <vector>

namespace Qor::GL::ProgramSyntax {

// A vector of expressions or parameters; its copy holds clones.
template <typename T>
using NodeArray = NodeContainer<std::vector<NodePtr<T>>>;

} // namespace Qor::GL::ProgramSyntax

#endif
