#ifndef QOR_GL_SHADERLANG_LEGACYCONVERTER_H_
#define QOR_GL_SHADERLANG_LEGACYCONVERTER_H_

#include "gl/extensions/version.h"
#include "gl/shaderlang/blockmodifier.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Qor::GL {

class Extension;

// Adapts a stage written in modern GLSL to an older target version: each feature the stage uses
// either raises the stage's required version, records an extension that provides it, or is
// rewritten into the older form.
class ProgramCompiler::LegacyConverter : public ProgramCompiler::BlockModifier {
public:
    using ExtensionSupport = std::function<bool(const Extension &)>;
    using BlockModifier::visit;

    // For the current context's GLSL version and extensions.
    LegacyConverter();
    // For the given target version; extensions count as supported where supported says so
    // (the live context's test when empty).
    explicit LegacyConverter(const Version &target, ExtensionSupport supported = {});

    void apply(ProgramSyntax::Stage &target) override;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::Assignment &assignment) override;
    void visit(ProgramSyntax::FunctionCall &call) override;
    void visit(ProgramSyntax::InterfaceBlock &block) override;

    bool check_version(const Version &version);
    bool check_extension(Extension &extension);

    bool supports_unified_interface_syntax();
    bool supports_unified_sampling_functions();
    bool supports_centroid_sampling();
    bool supports_sample_sampling();
    bool supports_interface_layouts();
    bool supports_interface_blocks(const std::string &interface);

private:
    void convert_location(ProgramSyntax::VariableDeclaration &variable);
    void replace_fragment_output(ProgramSyntax::VariableDeclaration &variable);

    Version target_version;
    ExtensionSupport supported;
    std::string type;
    ProgramSyntax::VariableDeclaration *frag_out = nullptr;
    // Statements taken out of their blocks, kept until the pass ends so that references to
    // them stay valid while the walk rewrites those references.
    std::vector<ProgramSyntax::NodePtr<ProgramSyntax::Statement>> removed;
    // The instance names of blocks turned into plain variables, each with the error that a
    // reference through it raises.
    std::map<std::string, std::string> flattened_instances;
};

} // namespace Qor::GL

#endif
