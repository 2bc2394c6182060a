/*
 * Turns GLSL module text into one shader per stage and attaches the shaders to a program. Parsed
 * modules are merged, imports first, into a single module: statements common to the stages gather
 * in its shared section, the rest in a list of stages sorted by type. Processing then clones the
 * shared section into each stage, resolves names, removes unused code over and over until nothing
 * more goes, and cleans up for output. The list of source names, indexed from 1, ties every step
 * to error reporting, since parsers tag statements with an index and driver logs are translated
 * back through it. A target must be set before compiling, and shaders can be added only after it.
 */
#include "gl/shaderlang/programcompiler.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/compile_error.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/extension.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/fragmentshader.h"
#include "gl/geometryshader.h"
#include "gl/program.h"
#include "gl/shaderlang/constantconditioneliminator.h"
#include "gl/shaderlang/declarationcombiner.h"
#include "gl/shaderlang/declarationreorderer.h"
#include "gl/shaderlang/formatter.h"
#include "gl/shaderlang/functioninliner.h"
#include "gl/shaderlang/functionresolver.h"
#include "gl/shaderlang/import.h"
#include "gl/shaderlang/inlineablefunctionlocator.h"
#include "gl/shaderlang/interfacegenerator.h"
#include "gl/shaderlang/legacyconverter.h"
#include "gl/shaderlang/nodegatherer.h"
#include "gl/shaderlang/noderemover.h"
#include "gl/shaderlang/passthrough.h"
#include "gl/shaderlang/precisionremover.h"
#include "gl/shaderlang/programparser.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/shaderlang/unusedfunctionlocator.h"
#include "gl/shaderlang/unusedvariablelocator.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"
#include "gl/shaderlang/variableresolver.h"
#include "gl/vertexshader.h"
#include "io/base.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/seekable.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/regex.h"
#include "strings/utils.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include <algorithm>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// Version 0.0 stands for "none given", so a later module or the shared section may still supply
// one.
bool is_unset(const Version &version)
{
    return !version.major && !version.minor;
}

// A redeclared built-in that nothing uses goes: its size may be one that GLSL refuses, as the
// interface module's clip distances are in a program without clip planes. The optimisation
// keeps every "gl_" variable, since writing one is its use.
void remove_unused_builtins(Stage &stage)
{
    ProgramCompiler::NodeGatherer<VariableReference> references;
    references.apply(stage);
    // Uses are matched by the declaration a reference is bound to, not by name, so the variables
    // must have been resolved before this runs.
    std::set<const VariableDeclaration *> used;
    for (const VariableReference *reference : references.nodes)
        used.insert(reference->declaration);
    std::set<Node *> unused;
    for (const auto &[name, variable] : stage.content.variables)
        if (name.starts_with("gl_") && !used.count(variable))
            unused.insert(variable);
    if (!unused.empty())
        ProgramCompiler::NodeRemover(unused).apply(stage);
}

} // namespace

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

// Built on the first call and then shared by all compilers until the process exits. The
// initialisation of a function-local static is thread-safe.
const Module &ProgramCompiler::get_builtins_module()
{
    static const std::unique_ptr<Module> builtins(create_builtins_module());
    return *builtins;
}

// Returns null for a stage without built-in declarations. The pointer leads into the shared
// module, so the caller must neither delete nor modify what it gets.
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

// The caller takes ownership of the result. Until the release at the end the module is held by a
// unique_ptr, so a parse or resolve error does not leak it.
Module *ProgramCompiler::create_builtins_module()
{
    auto module = std::make_unique<Module>();
    {
        ProgramParser parser;
        const Module *parsed = parser.parse(builtins_text, "<builtin>", 0);
        for (const Stage &stage : parsed->stages) {
            Stage *previous = module->stages.empty() ? nullptr : &module->stages.back();
            module->stages.push_back(stage);
            // The link must point at the stage copied into this module, not at one in the parser's
            // module.
            module->stages.back().previous = previous;
        }
    }
    for (Stage &stage : module->stages) {
        VariableResolver resolver;
        stage.content.visit(resolver);
        // Each built-in is linked to itself, not to a declaration in the previous stage.
        for (auto &[name, variable] : stage.content.variables)
            variable->linked_declaration = variable;
    }
    return module.release();
}

ProgramCompiler::ProgramCompiler() = default;

ProgramCompiler::~ProgramCompiler() = default;

// Call this before compile: convert_legacy reads the target while the stages are generated, so a
// later change does not affect a module already compiled. Without a target, the converter's
// defaults apply.
void ProgramCompiler::set_target(const Version &glsl_version, ExtensionSupport supported)
{
    target_version = glsl_version;
    target_supported = std::move(supported);
}

void ProgramCompiler::compile(const std::string &text, const std::string &name)
{
    IO::Memory io(text.data(), text.data() + text.size());
    compile(io, nullptr, name);
}

// Starts afresh with an empty module and a list of names that holds only the main source, which
// gets index 1; index 0 is left for generated code. With a null collection, imports come from the
// built-in shader library.
void ProgramCompiler::compile(IO::Base &io, const DataFile::Collection *collection,
                              const std::string &name)
{
    resources = collection;
    module = std::make_unique<Module>();
    // Imports of an earlier compile must be read again.
    source_names.assign(1, name);
    ProgramParser parser;
    append_module(*parser.parse(io, name, 1), 0);
    process();
}

void ProgramCompiler::compile(IO::Base &io, const std::string &name)
{
    compile(io, nullptr, name);
}

// Recurses through import, so a module that imports B and then C yields the order B, C, itself,
// and definitions precede the code that needs them. The import statements are dropped once they
// have been followed. Depth is 0 for the main source.
void ProgramCompiler::append_module(Module &parsed, unsigned depth)
{
    // Imports land ahead of the module that imports them.
    NodeGatherer<Import> imports;
    imports.apply(parsed.shared);
    for (const Import *statement : imports.nodes)
        import(*statement, depth + 1);
    NodeRemover(std::set<Node *>(imports.nodes.begin(), imports.nodes.end())).apply(parsed.shared);

    append_stage(parsed.shared);
    for (const Stage &stage : parsed.stages)
        append_stage(stage);
}

// Appends a module the first time it is named and ignores it afterwards, even when another module
// asks for it. That check comes before the depth check, so a repeated import cannot fail for being
// nested too deep.
void ProgramCompiler::import(const Import &statement, unsigned depth)
{
    const std::string &name = statement.module;
    std::string file_name = name + ".glsl";
    if (std::find(source_names.begin(), source_names.end(), file_name) != source_names.end())
        return;
    // Each level of a chain of imports takes a level of the stack.
    if (depth > max_import_depth)
        throw std::runtime_error(format("%s:%d: import of %s nested deeper than %d modules",
                                        source_name(static_cast<unsigned>(statement.source)),
                                        statement.line, name, max_import_depth));
    // The name is recorded before the module is parsed, so modules that import each other end at
    // the check above instead of recursing. The size after the push is the 1-based index: with the
    // main source at 1, the first import gets 2.
    source_names.push_back(file_name);
    unsigned index = source_names.size();

    // A given collection replaces the shader library; there is no fallback from one to the other.
    std::unique_ptr<IO::Base> io(resources ? resources->open_raw(file_name)
                                           : get_shaderlib().open(file_name));
    if (!io)
        throw std::runtime_error(format("%s:%d: module %s not found",
                                        source_name(static_cast<unsigned>(statement.source)),
                                        statement.line, name));
    ProgramParser parser;
    append_module(*parser.parse(*io, file_name, index), depth);
}

// Merges one section of a parsed module into the section of the same type, creating the stage if
// this is the first module to have it.
void ProgramCompiler::append_stage(const Stage &source)
{
    Stage *target = &module->shared;
    if (source.type != SHARED) {
        // Finds the first stage whose type is not lower, which keeps the list sorted and free of
        // duplicate types. With types 1 and 3 present, a 2 is inserted before the 3, while another
        // 3 reuses the existing one.
        auto position = std::find_if(module->stages.begin(), module->stages.end(),
                                     [&](const Stage &stage) { return stage.type >= source.type; });
        if (position == module->stages.end() || position->type != source.type) {
            position = module->stages.emplace(position, source.type);
            link_stages();
        }
        target = &*position;
    }

    // The first version given wins. Since imports are appended first, the version of an imported
    // module takes precedence over that of its importer.
    if (is_unset(target->required_version))
        target->required_version = source.required_version;
    for (const auto &statement : source.content.body)
        target->content.body.push_back(statement);
    // Runs on the whole section after every append, so new declarations are seen together with
    // those of earlier modules.
    DeclarationCombiner().apply(*target);
}

// Rebuilds all links after an insertion, because the new stage comes between two that were
// neighbours. The first stage has no previous one.
void ProgramCompiler::link_stages()
{
    Stage *previous = nullptr;
    for (Stage &stage : module->stages) {
        stage.previous = previous;
        previous = &stage;
    }
}

// Each phase finishes for all stages before the next begins. Generation goes in list order, so a
// stage's previous stage is already generated when its own turn comes.
void ProgramCompiler::process()
{
    for (Stage &stage : module->stages)
        generate(stage);

    // Any removal sends the loop back to the first stage, as code in a stage already checked may
    // have become unused. The loop ends only after a run through all stages that removes nothing:
    // if vertex is done and fragment then loses a variable, vertex is checked again.
    for (auto stage = module->stages.begin(); stage != module->stages.end();) {
        if (optimize(*stage))
            stage = module->stages.begin();
        else
            ++stage;
    }

    for (Stage &stage : module->stages)
        finalize(stage);
}

// The order matters: the shared statements must be in place before anything is resolved, and
// variables are resolved again after InterfaceGenerator so that references can bind to what it
// declared. Legacy conversion comes last, on resolved code.
void ProgramCompiler::generate(Stage &stage)
{
    if (is_unset(stage.required_version))
        stage.required_version = module->shared.required_version;
    inject_block(stage.content, module->shared.content);
    check_passthroughs(stage);

    DeclarationReorderer().apply(stage);
    FunctionResolver().apply(stage);
    VariableResolver().apply(stage);
    InterfaceGenerator().apply(stage);
    VariableResolver().apply(stage);
    DeclarationReorderer().apply(stage);
    // This resolver is kept in a variable so its ambiguous calls can be read; those of the first
    // run are discarded. Only the first ambiguous call is reported.
    FunctionResolver functions;
    functions.apply(stage);
    // Only now are the argument types known that the first resolution could not see.
    if (!functions.ambiguous_calls.empty()) {
        const FunctionResolver::AmbiguousCall &call = functions.ambiguous_calls.front();
        throw std::runtime_error(format("%s:%d: Call of overloaded function '%s' is ambiguous",
                                        source_name(static_cast<unsigned>(call.source)), call.line,
                                        call.name));
    }
    convert_legacy(stage);
}

// The shared section's "passthrough;" has no vertex index, which the geometry form needs.
void ProgramCompiler::check_passthroughs(Stage &stage) const
{
    if (stage.type != GEOMETRY)
        return;
    NodeGatherer<Passthrough> passthroughs;
    passthroughs.apply(stage);
    for (const Passthrough *passthrough : passthroughs.nodes) {
        if (!passthrough->subscript)
            throw std::runtime_error(
                format("%s:%d: passthrough needs a vertex index in the geometry stage",
                       source_name(static_cast<unsigned>(passthrough->source)), passthrough->line));
    }
}

void ProgramCompiler::convert_legacy(Stage &stage) const
{
    if (target_version)
        LegacyConverter(*target_version, target_supported).apply(stage);
    else
        LegacyConverter().apply(stage);
}

// Puts clones at the front of the target. The stages are rewritten separately later, so they must
// not share nodes. Inserting before one fixed position keeps the statements in source order.
void ProgramCompiler::inject_block(Block &target, const Block &source)
{
    auto position = target.body.begin();
    for (const auto &statement : source.body)
        target.body.insert(position, statement.clone());
}

// Returns true only if nodes were removed; inlining or folding a condition alone does not count.
// Conditions go first, so that code in eliminated branches no longer counts as use.
bool ProgramCompiler::optimize(Stage &stage)
{
    ConstantConditionEliminator().apply(stage);

    // Inlining precedes the search for unused code, so a function whose calls have all been
    // inlined can be removed in the same round.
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
    // If nothing were removed, the next round would find the same nodes unused and the loop in
    // process would never end, so this fails loudly instead.
    if (remover.removed_count == 0)
        throw std::logic_error("ProgramCompiler::remove_unused");
}

// Runs once per stage, after the optimisation loop has settled for all of them.
void ProgramCompiler::finalize(Stage &stage)
{
    remove_unused_builtins(stage);
    PrecisionRemover().apply(stage);
}

// Needs a preceding compile. Locations are bound here and take effect only when the program is
// linked, so linking must follow. If a stage fails to compile, shaders of earlier stages stay
// attached to the program.
void ProgramCompiler::add_shaders(Program &program)
{
    if (!module)
        throw invalid_operation("ProgramCompiler::add_shaders");
    for (Stage &stage : module->stages) {
        const std::string glsl = format_stage(stage);
        try {
            switch (stage.type) {
            case VERTEX:
                program.attach_shader_owned(new VertexShader(glsl));
                for (const auto &[name, location] : stage.locations)
                    program.bind_attribute(location, name);
                break;
            case GEOMETRY:
                program.attach_shader_owned(new GeometryShader(glsl));
                break;
            case FRAGMENT:
                program.attach_shader_owned(new FragmentShader(glsl));
                // Fragment output locations are bound only where the extension is available;
                // otherwise they are ignored.
                if (EXT_gpu_shader4) {
                    for (const auto &[name, location] : stage.locations)
                        program.bind_fragment_data(location, name);
                }
                break;
            default:
                break;
            }
        } catch (const compile_error &error) {
            // The log refers to the generated text, so exactly the text that was compiled is
            // needed to translate its positions.
            throw compile_error(rewrite_log(error.what(), glsl));
        }
    }
}

std::string ProgramCompiler::format_stage(Stage &stage)
{
    Formatter formatter([](const Extension &extension) { return extension.get_name(); });
    formatter.apply(stage);
    return formatter.formatted;
}

std::string ProgramCompiler::rewrite_log(const std::string &log, const std::string &glsl) const
{
    // Mesa writes "0:12(5): error: ...", the third form.
    static const Regex position("^(([0-9]+)\\(([0-9]+)\\) :|ERROR: ([0-9]+):([0-9]+):|"
                                "([0-9]+):([0-9]+)\\([0-9]+\\):) (.*)$");
    std::string result;
    std::optional<std::map<unsigned, unsigned>> sources;
    for (const std::string &line : split(log, '\n')) {
        RegMatch match = position.match(line);
        if (match.empty()) {
            result += line + '\n';
            continue;
        }
        // Each of the three forms has its own pair of groups for source and line: 2 and 3, 4 and
        // 5, or 6 and 7. In "0:12(5): error: x" groups 6 and 7 hold 0 and 12, and group 8 holds
        // the message.
        unsigned first = match.group(2).match ? 2 : match.group(4).match ? 4 : 6;
        unsigned index = 0;
        unsigned line_number = 0;
        try {
            index = lexical_cast<unsigned>(match.group(first).str);
            line_number = lexical_cast<unsigned>(match.group(first + 1).str);
        } catch (const lexical_error &) {
            // A position too large to be real is left as the driver wrote it.
            result += line + '\n';
            continue;
        }
        // Source 0 does not identify a module, so the source is looked up by line number instead.
        // The map is built on first need and reused for the rest of the log; a line it lacks
        // counts as generated code.
        if (index == 0) {
            if (!sources)
                sources = sources_by_line(glsl);
            const auto numbered = sources->find(line_number);
            index = numbered == sources->end() ? 0 : numbered->second;
        }
        result += format("%s:%d: %s", source_name(index), line_number, match.group(8).str) + '\n';
    }
    return result;
}

// Replays the #line directives of the generated text to find which source gives each reported line
// number. Text before the first directive belongs to source 0.
std::map<unsigned, unsigned> ProgramCompiler::sources_by_line(const std::string &glsl)
{
    static const Regex version("^#version ([0-9]+)");
    static const Regex directive("^#line ([0-9]+) ([0-9]+)$");
    // A directive numbers the line after it from GLSL 3.30 on, the one after that before.
    bool numbers_next = false;
    unsigned number = 1;
    unsigned source = 0;
    std::map<unsigned, unsigned> sources;
    try {
        for (const std::string &text : split_fields(glsl, '\n')) {
            if (const RegMatch match = version.match(text); !match.empty())
                numbers_next = lexical_cast<unsigned>(match.group(1).str) >= 330;
            if (const RegMatch match = directive.match(text); !match.empty()) {
                number = lexical_cast<unsigned>(match.group(1).str) + (numbers_next ? 0 : 1);
                source = lexical_cast<unsigned>(match.group(2).str);
                continue;
            }
            // A number that two sources give stays with the generated code.
            if (auto [at, added] = sources.try_emplace(number++, source);
                !added && at->second != source)
                at->second = 0;
        }
    } catch (const lexical_error &) {
        // A number too large to convert makes the numbering unreliable, so no line is attributed
        // to a source.
        return {};
    }
    return sources;
}

// Index 1 is the first entry of source_names. The index may come from a driver's log, so one past
// the end must not be used for access.
std::string ProgramCompiler::source_name(unsigned index) const
{
    if (index == 0)
        return "<generated>";
    if (index <= source_names.size())
        return source_names[index - 1];
    return "<unknown>";
}

// Delegating to the default constructor completes the object first, so if compiling or linking
// throws, the destructor still runs. Text such as "blur.glsl" is opened from the shader library,
// while a bare ".glsl" or anything with a semicolon is compiled as module text.
Program::Program(const std::string &text)
    : Program()
{
    // A built-in module's file name, as opposed to module text, which has statements.
    bool module_name =
        text.find(';') == std::string::npos && text.size() > 5 && text.ends_with(".glsl");
    ProgramCompiler compiler;
    if (module_name) {
        std::unique_ptr<IO::Seekable> io(get_shaderlib().open(text));
        if (!io)
            throw IO::file_not_found(text);
        compiler.compile(*io, text);
    } else {
        compiler.compile(text, "<string>");
    }
    // The order is fixed: the shaders and their attribute locations must be in place before
    // linking, and post_link works on the linked program.
    compiler.add_shaders(*this);
    link();
    compiler.post_link(*this);
}

} // namespace Qor::GL
