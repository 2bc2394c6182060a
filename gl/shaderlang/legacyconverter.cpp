/*
 * Rewrites one stage for an older GLSL version while walking its tree. The supports_ methods are
 * more than queries: a positive answer usually raises the stage's required version or records an
 * extension, so they should be called only for features the stage really uses, and the order of
 * their alternatives matters. Visiting a reference leaves its type in a member, from which the
 * function call visit picks the old sampler function. Declarations taken out stay alive in removed
 * until the pass ends, because references and assignments still point to them.
 */
#include "gl/shaderlang/legacyconverter.h"

#include "gl/extensions/arb_explicit_attrib_location.h"
#include "gl/extensions/arb_gpu_shader5.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/stage.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"
#include "strings/formatter.h"
#include "strings/lexicalconverter.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::GL {

using namespace ProgramSyntax;

ProgramCompiler::LegacyConverter::LegacyConverter()
    : LegacyConverter(get_glsl_version())
{
}

// An empty function is replaced here, so the checks can call supported without testing it.
ProgramCompiler::LegacyConverter::LegacyConverter(const Version &target,
                                                  ExtensionSupport supported_)
    : target_version(target)
    , supported(supported_ ? std::move(supported_)
                           : [](const Extension &extension) { return static_cast<bool>(extension); })
{
}

void ProgramCompiler::LegacyConverter::apply(Stage &target)
{
    frag_out = nullptr;
    Visitor::apply(target);
    // Nulled before removed is cleared, since the declaration it points to may be destroyed there.
    frag_out = nullptr;
    removed.clear();
    flattened_instances.clear();
}

void ProgramCompiler::LegacyConverter::visit(Block &block)
{
    for (auto statement = block.body.begin(); statement != block.body.end();) {
        (*statement)->visit(*this);
        // Has to come before the flush, which takes the statement out of the block and moves the
        // iterator on.
        if (remove_node)
            removed.push_back(*statement);
        flush_remove_or_insert(block, statement);
    }
}

// Raises the required version but never lowers it. With target 3.30 and a stage at 1.10, asking
// for 1.30 gives true and leaves the stage at 1.30; with target 1.20 it gives false and changes
// nothing.
bool ProgramCompiler::LegacyConverter::check_version(const Version &version)
{
    if (!(target_version >= version))
        return false;
    if (!(stage->required_version >= version))
        stage->required_version = version;
    return true;
}

bool ProgramCompiler::LegacyConverter::check_extension(Extension &extension)
{
    if (!supported(extension))
        return false;
    auto &extensions = stage->required_extensions;
    // Compares addresses, so an extension is listed once however often the stage needs it.
    if (std::find(extensions.begin(), extensions.end(), &extension) == extensions.end())
        extensions.push_back(&extension);
    return true;
}

bool ProgramCompiler::LegacyConverter::supports_unified_interface_syntax()
{
    return check_version(Version(1, 30));
}

bool ProgramCompiler::LegacyConverter::supports_unified_sampling_functions()
{
    return check_version(Version(1, 30));
}

bool ProgramCompiler::LegacyConverter::supports_centroid_sampling()
{
    // The version is tried first: from target 1.20 on, the extension is neither asked for nor
    // recorded.
    return check_version(Version(1, 20)) || check_extension(EXT_gpu_shader4);
}

bool ProgramCompiler::LegacyConverter::supports_sample_sampling()
{
    return check_version(Version(4, 0)) || check_extension(ARB_gpu_shader5);
}

bool ProgramCompiler::LegacyConverter::supports_interface_layouts()
{
    return check_version(Version(3, 30)) || check_extension(ARB_explicit_attrib_location);
}

bool ProgramCompiler::LegacyConverter::supports_interface_blocks(const std::string &interface)
{
    // Input and output blocks have no extension to fall back on.
    if (interface != "uniform")
        return check_version(Version(1, 50));
    // Without uniform buffers the program could not give a block's members their values.
    return supported(ARB_uniform_buffer_object) &&
           (check_version(Version(1, 50)) || check_extension(ARB_uniform_buffer_object));
}

// Parameters are no stage interface: only what they contain is converted.
void ProgramCompiler::LegacyConverter::visit(FunctionDeclaration &function)
{
    // The qualified call bypasses this class's own declaration visit, which would take an "out"
    // parameter in an old fragment shader for a fragment output and remove it.
    for (const auto &parameter : function.parameters)
        TraversingVisitor::visit(*parameter);
    function.body.visit(*this);
}

void ProgramCompiler::LegacyConverter::visit(VariableDeclaration &variable)
{
    bool stage_interface = variable.interface == "in" || variable.interface == "out";
    bool unified = stage_interface && supports_unified_interface_syntax();
    // "attribute" and "varying" take no layout, whatever the extensions: locations become
    // bindings.
    if (variable.layout && ((stage_interface && !unified) || !supports_interface_layouts()))
        convert_location(variable);

    // An unsupported qualifier is dropped instead of refused, which leaves the variable with
    // default interpolation.
    if ((variable.sampling == "centroid" && !supports_centroid_sampling()) ||
        (variable.sampling == "sample" && !supports_sample_sampling()))
        variable.sampling.clear();

    if (stage_interface && !unified && stage->type == FRAGMENT && variable.interface == "out")
        replace_fragment_output(variable);

    TraversingVisitor::visit(variable);
}

// Moves the location of a vertex input or fragment output into the stage's locations:
// "layout(location = 2) in vec4 position" gives locations["position"] = 2 and loses its layout.
// Locations of other variables stay where they are.
void ProgramCompiler::LegacyConverter::convert_location(VariableDeclaration &variable)
{
    auto &qualifiers = variable.layout->qualifiers;
    auto location = std::find_if(qualifiers.begin(), qualifiers.end(),
                                 [](const Layout::Qualifier &q) { return q.identifier == "location"; });
    if (location != qualifiers.end()) {
        auto number = lexical_cast<unsigned>(location->value);
        bool vertex_input = stage->type == VERTEX && variable.interface == "in";
        bool fragment_output = stage->type == FRAGMENT && variable.interface == "out";
        if (vertex_input || fragment_output) {
            // Output 0 needs nothing extra, but any other number requires GL_EXT_gpu_shader4.
            if (fragment_output && number != 0 && !supported(EXT_gpu_shader4))
                throw unsupported_extension(EXT_gpu_shader4.get_name());
            stage->locations[variable.name] = number;
            qualifiers.erase(location);
        }
    }
    // GLSL has no empty "layout()", so the node goes with its last qualifier.
    if (qualifiers.empty())
        variable.layout = nullptr;
}

void ProgramCompiler::LegacyConverter::replace_fragment_output(VariableDeclaration &variable)
{
    // gl_FragColor stands for one output only; a second would leave references to the first
    // pointing at a removed declaration.
    if (frag_out)
        throw std::runtime_error("fragment outputs \"" + frag_out->name + "\" and \"" +
                                 variable.name + "\" need GLSL 1.30");
    frag_out = &variable;
    remove_node = true;
    // The entry is erased only if it belongs to this very declaration; another one of the same
    // name keeps its place.
    auto output = stage->out_variables.find(variable.name);
    if (output != stage->out_variables.end() && output->second == &variable)
        stage->out_variables.erase(output);
}

void ProgramCompiler::LegacyConverter::visit(VariableReference &reference)
{
    auto flattened = flattened_instances.find(reference.name);
    // Only an undeclared name is taken for the lost block instance, so a declared variable of the
    // same name can still be used.
    if (!reference.declaration && flattened != flattened_instances.end())
        throw std::runtime_error(flattened->second);
    if (frag_out && reference.declaration == frag_out && !supports_unified_interface_syntax()) {
        reference.name = "gl_FragColor";
        reference.declaration = nullptr;
        // gl_FragColor is a vec4 whatever type the replaced output had.
        type = "vec4";
    } else {
        type = reference.declaration ? reference.declaration->type : std::string();
    }
}

void ProgramCompiler::LegacyConverter::visit(Assignment &assignment)
{
    // The operands go first, so that the reference on the left is already renamed. The assignment
    // holds its own pointer to the target, which must not outlast the removed declaration.
    TraversingVisitor::visit(assignment);
    if (frag_out && assignment.target_declaration == frag_out &&
        !supports_unified_interface_syntax())
        assignment.target_declaration = nullptr;
}

namespace {

// The functions of each sampler type before GLSL 1.30: its lookup and, through
// GL_EXT_gpu_shader4, its size.
struct SamplerFunctions {
    const char *sampler;
    const char *lookup;
    const char *size;
    // Set where the lookup needs GL_EXT_texture_array.
    bool texture_array;
};

// Gives null for any type outside the table, such as isampler2D or an empty string; the caller
// then leaves the call as it is.
const SamplerFunctions *find_sampler_functions(const std::string &sampler)
{
    static const SamplerFunctions table[] = {
        {"sampler1D", "texture1D", "textureSize1D", false},
        {"sampler2D", "texture2D", "textureSize2D", false},
        {"sampler3D", "texture3D", "textureSize3D", false},
        {"samplerCube", "textureCube", "textureSizeCube", false},
        {"sampler1DShadow", "shadow1D", "textureSize1D", false},
        {"sampler2DShadow", "shadow2D", "textureSize2D", false},
        {"sampler1DArray", "texture1DArray", "textureSize1DArray", true},
        {"sampler2DArray", "texture2DArray", "textureSize2DArray", true},
        {"sampler1DArrayShadow", "shadow1DArray", "textureSize1DArray", true},
        {"sampler2DArrayShadow", "shadow2DArray", "textureSize2DArray", true},
    };
    for (const SamplerFunctions &functions : table) {
        if (sampler == functions.sampler)
            return &functions;
    }
    return nullptr;
}

} // namespace

void ProgramCompiler::LegacyConverter::visit(FunctionCall &call)
{
    bool lookup = call.name == "texture";
    if (!lookup && call.name != "textureSize") {
        TraversingVisitor::visit(call);
        return;
    }
    // The sampler type must be saved right after the first argument, because later ones overwrite
    // it: in texture(map, uv), type is "sampler2D" after map and "vec2" after uv. Clearing it
    // first keeps a type from an earlier expression out.
    type.clear();
    std::string sampler;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        call.arguments[i]->visit(*this);
        if (i == 0)
            sampler = type;
    }
    const SamplerFunctions *functions = find_sampler_functions(sampler);
    // The version check stands first so that the required version rises to 1.30 even for samplers
    // the table does not know.
    if (supports_unified_sampling_functions() || !functions)
        return;
    if (functions->texture_array)
        check_extension(EXT_texture_array);
    if (!lookup) {
        // Without the extension the call is left for the driver to refuse.
        if (check_extension(EXT_gpu_shader4))
            call.name = functions->size;
        return;
    }
    // For a sampler2D, texture(map, uv) becomes texture2D(map, uv).
    call.name = functions->lookup;
    if (sampler.find("Shadow") != std::string::npos) {
        // The old shadow lookups give a vec4; the modern one the comparison alone, which a
        // float constructor takes from the first component.
        NodePtr<FunctionCall> old_lookup(new FunctionCall);
        // The call is changed in place, with the old lookup as its new argument, so its parent
        // needs no update: texture(map, p) on a sampler2DShadow becomes float(shadow2D(map, p)).
        old_lookup->name = call.name;
        old_lookup->arguments = std::move(call.arguments);
        call.arguments.clear();
        call.arguments.push_back(old_lookup);
        call.name = "float";
        call.constructor = true;
    }
}

void ProgramCompiler::LegacyConverter::visit(InterfaceBlock &block)
{
    if (supports_interface_blocks(block.interface))
        return;
    replace_with_block(block.members);
    // Members of a block without an instance are already used by their bare names. With one, an
    // expression like material.color no longer has anything to refer to, so the message is stored
    // here and thrown when such a reference is visited.
    if (!block.instance_name.empty()) {
        const char *missing = block.interface == "uniform" ? "uniform buffers" : "GLSL 1.50";
        flattened_instances[block.instance_name] =
            format("Block %s becomes plain variables without %s: use its members without \"%s.\"",
                   block.name, missing, block.instance_name);
    }
}

} // namespace Qor::GL
