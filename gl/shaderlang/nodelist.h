#ifndef QOR_GL_SHADERLANG_NODELIST_H_
#define QOR_GL_SHADERLANG_NODELIST_H_

#include "gl/shaderlang/nodecontainer.h"
#include "gl/shaderlang/nodeptr.h"

#include <list>

namespace Qor::GL::ProgramSyntax {

// A list of statements; its copy holds clones.
template <typename T>
using NodeList = NodeContainer<std::list<NodePtr<T>>>;

} // namespace Qor::GL::ProgramSyntax

#endif
