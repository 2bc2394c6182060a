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
#include "strings/lexicalconverter.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::GL {

using namespace ProgramSyntax;

ProgramCompiler::LegacyConverter::LegacyConverter()
    : LegacyConverter(get_glsl_version())
{
}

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
    frag_out = nullptr;
    removed.clear();
}

void ProgramCompiler::LegacyConverter::visit(Block &block)
{
    for (auto statement = block.body.begin(); statement != block.body.end();) {
        (*statement)->visit(*this);
        if (remove_node)
            removed.push_back(*statement);
        flush_remove_or_insert(block, statement);
    }
}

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
    if (check_version(Version(1, 50)))
        return true;
    return interface == "uniform" && check_extension(ARB_uniform_buffer_object);
}

// Parameters are no stage interface: only what they contain is converted.
void ProgramCompiler::LegacyConverter::visit(FunctionDeclaration &function)
{
    for (const auto &parameter : function.parameters)
        TraversingVisitor::visit(*parameter);
    function.body.visit(*this);
}

void ProgramCompiler::LegacyConverter::visit(VariableDeclaration &variable)
{
    if (variable.layout && !supports_interface_layouts())
        convert_location(variable);

    if ((variable.sampling == "centroid" && !supports_centroid_sampling()) ||
        (variable.sampling == "sample" && !supports_sample_sampling()))
        variable.sampling.clear();

    if ((variable.interface == "in" || variable.interface == "out") &&
        !supports_unified_interface_syntax() && stage->type == FRAGMENT &&
        variable.interface == "out")
        replace_fragment_output(variable);

    TraversingVisitor::visit(variable);
}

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
            if (fragment_output && number != 0 && !supported(EXT_gpu_shader4))
                throw unsupported_extension(EXT_gpu_shader4.get_name());
            stage->locations[variable.name] = number;
            qualifiers.erase(location);
        }
    }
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
    auto output = stage->out_variables.find(variable.name);
    if (output != stage->out_variables.end() && output->second == &variable)
        stage->out_variables.erase(output);
}

void ProgramCompiler::LegacyConverter::visit(VariableReference &reference)
{
    if (frag_out && reference.declaration == frag_out && !supports_unified_interface_syntax()) {
        reference.name = "gl_FragColor";
        reference.declaration = nullptr;
        type = "vec4";
    } else {
        type = reference.declaration ? reference.declaration->type : std::string();
    }
}

void ProgramCompiler::LegacyConverter::visit(Assignment &assignment)
{
    TraversingVisitor::visit(assignment);
    if (frag_out && assignment.target_declaration == frag_out &&
        !supports_unified_interface_syntax())
        assignment.target_declaration = nullptr;
}

void ProgramCompiler::LegacyConverter::visit(FunctionCall &call)
{
    if (call.name != "texture") {
        TraversingVisitor::visit(call);
        return;
    }
    type.clear();
    std::string sampler;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        call.arguments[i]->visit(*this);
        if (i == 0)
            sampler = type;
    }
    if (!supports_unified_sampling_functions()) {
        struct Renaming {
            const char *sampler;
            const char *function;
            bool texture_array;
        };
        static const Renaming renamings[] = {
            {"sampler1D", "texture1D", false},
            {"sampler2D", "texture2D", false},
            {"sampler3D", "texture3D", false},
            {"samplerCube", "textureCube", false},
            {"sampler1DShadow", "shadow1D", false},
            {"sampler2DShadow", "shadow2D", false},
            {"sampler1DArray", "texture1DArray", true},
            {"sampler2DArray", "texture2DArray", true},
            {"sampler1DArrayShadow", "shadow1DArray", true},
            {"sampler2DArrayShadow", "shadow2DArray", true},
        };
        for (const auto &renaming : renamings) {
            if (sampler != renaming.sampler)
                continue;
            if (renaming.texture_array)
                check_extension(EXT_texture_array);
            call.name = renaming.function;
        }
    }
}

void ProgramCompiler::LegacyConverter::visit(InterfaceBlock &block)
{
    if (!supports_interface_blocks(block.interface))
        replace_with_block(block.members);
}

} // namespace Qor::GL
