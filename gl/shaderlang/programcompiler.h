#ifndef QOR_GL_SHADERLANG_PROGRAMCOMPILER_H_
#define QOR_GL_SHADERLANG_PROGRAMCOMPILER_H_

#include "gl/extensions/version.h"
#include "gl/shaderlang/module.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Qor {
namespace IO {
class Base;
}
namespace DataFile {
class Collection;
}

namespace GL {
namespace ProgramSyntax {
class Import;
}

class Extension;
class Program;

// Turns a shader module into one GLSL text per stage through a series of passes over each
// stage's syntax tree. The passes are nested classes, each in its own header.
//
// One compiler serves one compilation: compile once, then add the shaders to any number of
// programs.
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
    class TypeDeducer;
    class ConstantConditionEliminator;
    class UniformEvaluator;
    class InlineableFunctionLocator;
    class FunctionInliner;
    class UnusedVariableLocator;
    class UnusedFunctionLocator;
    class PrecisionRemover;
    class Formatter;

    using ExtensionSupport = std::function<bool(const Extension &)>;

    ProgramCompiler();
    ~ProgramCompiler();
    ProgramCompiler(const ProgramCompiler &) = delete;
    ProgramCompiler &operator=(const ProgramCompiler &) = delete;

    // Compiles for a given GLSL version instead of the current context's; extensions count as
    // supported where supported says so. For compiling without a GL context.
    void set_target(const Version &glsl_version, ExtensionSupport supported);

    // The text is the main module, recorded under name; imports come from the built-in modules.
    void compile(const std::string &text, const std::string &name);
    // Imports are opened through resources when given, else from the built-in modules.
    void compile(IO::Base &io, const DataFile::Collection *resources, const std::string &name);
    void compile(IO::Base &io, const std::string &name);

    // One shader per compiled stage, attached to the program as owned, with the stage's explicit
    // locations bound. A driver error comes out as compile_error naming module files and lines.
    void add_shaders(Program &program);
    void post_link(Program &) {}

    // Null before the first compile.
    const ProgramSyntax::Module *get_module() const { return module.get(); }
    const std::vector<std::string> &get_source_names() const { return source_names; }
    // The GLSL text of a compiled stage.
    static std::string format_stage(ProgramSyntax::Stage &stage);

    // One optimisation round over a stage: folds constant conditions, inlines accessors and
    // removes what is unused. True when something was removed, so that the caller starts over.
    static bool optimize(ProgramSyntax::Stage &stage);
    // Throws std::logic_error when none of the nodes could be removed, so that a caller
    // starting over after each removal cannot spin.
    static void remove_unused(ProgramSyntax::Stage &stage,
                              const std::set<ProgramSyntax::Node *> &nodes);

    // Driver log lines that name a source index and a line become "file:line: message". Given
    // the text that the driver compiled, a line of source 0 (Mesa gives some errors after a
    // #line directive so) names the module whose lines alone carry that number in the text.
    std::string rewrite_log(const std::string &log, const std::string &glsl = std::string()) const;

    // The declarations that GLSL makes without being asked (gl_PerVertex), parsed once and kept
    // for the life of the process.
    static const ProgramSyntax::Module &get_builtins_module();
    // Null for stages without built-in declarations.
    static ProgramSyntax::Stage *get_builtins(ProgramSyntax::StageType type);

    static const char builtins_text[];
    // Imports nested deeper are refused, naming the module.
    static constexpr unsigned max_import_depth = 256;

private:
    static ProgramSyntax::Module *create_builtins_module();

    // depth: the imports between the main module and this one.
    void append_module(ProgramSyntax::Module &parsed, unsigned depth);
    void import(const ProgramSyntax::Import &statement, unsigned depth);
    void append_stage(const ProgramSyntax::Stage &source);
    // Sets each stage's previous after a stage was inserted.
    void link_stages();
    void process();
    void generate(ProgramSyntax::Stage &stage);
    static void inject_block(ProgramSyntax::Block &target, const ProgramSyntax::Block &source);
    void check_passthroughs(ProgramSyntax::Stage &stage) const;
    static void finalize(ProgramSyntax::Stage &stage);
    void convert_legacy(ProgramSyntax::Stage &stage) const;
    std::string source_name(unsigned index) const;
    // The source index of each line number that the text's #line directives give, 0 where
    // several sources have lines of that number; empty for a malformed directive.
    static std::map<unsigned, unsigned> sources_by_line(const std::string &glsl);

    const DataFile::Collection *resources = nullptr;
    std::unique_ptr<ProgramSyntax::Module> module;
    std::vector<std::string> source_names;
    std::optional<Version> target_version;
    ExtensionSupport target_supported;
};

} // namespace GL
} // namespace Qor

#endif
