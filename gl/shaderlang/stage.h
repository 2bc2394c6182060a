#ifndef QOR_GL_SHADERLANG_STAGE_H_
#define QOR_GL_SHADERLANG_STAGE_H_

#include "gl/shaderlang/block.h"
#include "gl/extensions/version.h"

#include <map>
#include <string>
#include <vector>

namespace Qor::GL {

class Extension;

namespace ProgramSyntax {

// In the order of the sections in a module and of the stages in a program.
enum StageType {
    SHARED = 0,
    VERTEX = 1,
    GEOMETRY = 2,
    FRAGMENT = 3,
};

// One section of a module: the shared declarations or one shader stage.
class Stage {
public:
    explicit Stage(StageType stage_type);
    // Clones the statements; previous and the name maps keep pointing where they pointed.
    Stage(const Stage &) = default;
    ~Stage() = default;

    StageType type;
    // The stage before this one in its module; null for the first stage and the shared section.
    Stage *previous = nullptr;
    Block content;
    std::map<std::string, VariableDeclaration *> in_variables;
    // Inputs that carried the layout qualifier "instance".
    std::vector<std::string> instance_inputs;
    std::map<std::string, VariableDeclaration *> out_variables;
    // Explicit locations taken out of layout qualifiers.
    std::map<std::string, unsigned> locations;
    // 0.0 when none is set.
    Version required_version;
    // Each at most once.
    std::vector<Extension *> required_extensions;
};

} // namespace ProgramSyntax
} // namespace Qor::GL

#endif
