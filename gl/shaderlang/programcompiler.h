#ifndef QOR_GL_SHADERLANG_PROGRAMCOMPILER_H_
#define QOR_GL_SHADERLANG_PROGRAMCOMPILER_H_

#include "gl/shaderlang/module.h"

#include <set>

namespace Qor::GL {

// Turns a shader module into one GLSL text per stage through a series of passes over each
// stage's syntax tree. The passes are nested classes, each in its own header.
class ProgramCompiler {
public:
    class Visitor;
    class BlockModifier;
    template <typename T>
    class NodeGatherer;
    class NodeRemover;
    class VariableResolver;
    class FunctionResolver;
    class DeclarationCombiner;
    class DeclarationReorderer;
    class InterfaceGenerator;
    class LegacyConverter;
    class ExpressionEvaluator;
    class ConstantConditionEliminator;
    class UniformEvaluator;
    class InlineableFunctionLocator;
    class FunctionInliner;
    class UnusedVariableLocator;
    class UnusedFunctionLocator;
    class Formatter;

    // One optimisation round over a stage: folds constant conditions, inlines accessors and
    // removes what is unused. True when something was removed, so that the caller starts over.
    static bool optimize(ProgramSyntax::Stage &stage);
    // Throws std::logic_error when none of the nodes could be removed, so that a caller
    // starting over after each removal cannot spin.
    static void remove_unused(ProgramSyntax::Stage &stage,
                              const std::set<ProgramSyntax::Node *> &nodes);

    // The declarations that GLSL makes without being asked (gl_PerVertex), parsed once and kept
    // for the life of the process.
    static const ProgramSyntax::Module &get_builtins_module();
    // Null for stages without built-in declarations.
    static ProgramSyntax::Stage *get_builtins(ProgramSyntax::StageType type);

    static const char builtins_text[];

private:
    static ProgramSyntax::Module *create_builtins_module();
};

} // namespace Qor::GL

#endif
