// Shader module texts from outside: the parser reports every malformed module with a
// std::runtime_error. Every accepted module is also copied and walked, which must stay within
// the nesting the parser allows.

#include "gl/shaderlang/module.h"
#include "gl/shaderlang/programparser.h"
#include "gl/shaderlang/traversingvisitor.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// Walks a copy of every section, so that cloning and walking see every tree the parser accepts.
void walk_copies(Qor::GL::ProgramSyntax::Module &module)
{
    Qor::GL::ProgramSyntax::TraversingVisitor visitor;
    Qor::GL::ProgramSyntax::Stage shared(module.shared);
    shared.content.visit(visitor);
    for (const Qor::GL::ProgramSyntax::Stage &stage : module.stages) {
        Qor::GL::ProgramSyntax::Stage copy(stage);
        copy.content.visit(visitor);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::GL::ProgramParser parser;
    try {
        walk_copies(*parser.parse(std::string(reinterpret_cast<const char *>(data), size), "fuzz.glsl", 1));
    } catch (const std::runtime_error &) {
        // The parser reports every malformed module this way.
    }
    return 0;
}
