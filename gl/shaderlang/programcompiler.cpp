#include "gl/shaderlang/programcompiler.h"

#include "gl/shaderlang/constantconditioneliminator.h"
#include "gl/shaderlang/functioninliner.h"
#include "gl/shaderlang/inlineablefunctionlocator.h"
#include "gl/shaderlang/noderemover.h"
#include "gl/shaderlang/programparser.h"
#include "gl/shaderlang/unusedfunctionlocator.h"
#include "gl/shaderlang/unusedvariablelocator.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variableresolver.h"

#include <memory>
#include <stdexcept>

namespace Qor::GL {

using namespace ProgramSyntax;

const char ProgramCompiler::builtins_text[] = "#pragma QOR stage(vertex)\n"
                                              "out gl_PerVertex {\n"
                                              "  vec4 gl_Position;\n"
                                              "  float gl_ClipDistance[];\n"
                                              "};\n"
                                              "#pragma QOR stage(geometry)\n"
                                              "in gl_PerVertex {\n"
                                              "  vec4 gl_Position;\n"
                                              "  float gl_ClipDistance[];\n"
                                              "} gl_in[];\n"
                                              "out gl_PerVertex {\n"
                                              "  vec4 gl_Position;\n"
                                              "  float gl_ClipDistance[];\n"
                                              "};\n";

const Module &ProgramCompiler::get_builtins_module()
{
    static const std::unique_ptr<Module> builtins(create_builtins_module());
    return *builtins;
}

Stage *ProgramCompiler::get_builtins(StageType type)
{
    // The module is never changed after its creation; passes only read its declarations.
    auto &stages = const_cast<Module &>(get_builtins_module()).stages;
    for (Stage &stage : stages) {
        if (stage.type == type)
            return &stage;
    }
    return nullptr;
}

Module *ProgramCompiler::create_builtins_module()
{
    auto module = std::make_unique<Module>();
    {
        ProgramParser parser;
        const Module *parsed = parser.parse(builtins_text, "<builtin>", 0);
        for (const Stage &stage : parsed->stages) {
            Stage *previous = module->stages.empty() ? nullptr : &module->stages.back();
            module->stages.push_back(stage);
            module->stages.back().previous = previous;
        }
    }
    for (Stage &stage : module->stages) {
        VariableResolver resolver;
        stage.content.visit(resolver);
        for (auto &[name, variable] : stage.content.variables)
            variable->linked_declaration = variable;
    }
    return module.release();
}

bool ProgramCompiler::optimize(Stage &stage)
{
    ConstantConditionEliminator().apply(stage);

    InlineableFunctionLocator inlineable;
    inlineable.apply(stage);
    FunctionInliner(inlineable.inlineable_functions).apply(stage);

    UnusedVariableLocator unused_variables;
    unused_variables.apply(stage);
    UnusedFunctionLocator unused_functions;
    unused_functions.apply(stage);
    std::set<Node *> unused = std::move(unused_variables.unused_nodes);
    unused.insert(unused_functions.unused_nodes.begin(), unused_functions.unused_nodes.end());
    if (unused.empty())
        return false;

    remove_unused(stage, unused);
    return true;
}

void ProgramCompiler::remove_unused(Stage &stage, const std::set<Node *> &nodes)
{
    NodeRemover remover(nodes);
    remover.apply(stage);
    if (remover.removed_count == 0)
        throw std::logic_error("ProgramCompiler::remove_unused");
}

} // namespace Qor::GL
