#ifndef QOR_GL_SHADERLANG_MODULE_H_
#define QOR_GL_SHADERLANG_MODULE_H_

#include "core/noncopyable.h"
#include "gl/shaderlang/stage.h"

#include <list>

namespace Qor::GL::ProgramSyntax {

// A parsed module text: the shared section and its stage sections in StageType order. The stages
// point at each other, so a module is not copied.
class Module : private NonCopyable {
public:
    Module();
    ~Module() = default;

    Stage shared;
    std::list<Stage> stages;
};

} // namespace Qor::GL::ProgramSyntax

#endif
