#ifndef QOR_GL_SHADERLANG_PROGRAMBUILDER_H_
#define QOR_GL_SHADERLANG_PROGRAMBUILDER_H_

#include "core/noncopyable.h"
#include "gl/shaderlang/standardfeatures.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {

class Program;

// Writes a vertex and a fragment shader for a set of standard features. Starting from the shader
// outputs, every name that an expression needs is resolved through the table of standard
// variables and the custom definitions of the features; each variable is then computed in its
// stage, passed on between the stages, written inline where it is used once, or declared as a
// uniform, a uniform block member or an attribute.
//
// The resolution and the source texts need no GL context; add_shaders checks the features
// against the context, compiles the sources and binds the attribute locations.
class ProgramBuilder : private NonCopyable {
public:
    using StandardFeatures = GL::StandardFeatures;

    // The stages of the pipeline in their order, and the kinds of definition before them.
    enum VariableScope : std::int32_t {
        TYPE = 1,
        FUNCTION = 2,
        UNIFORM = 3,
        ATTRIBUTE = 4,
        VERTEX = 5,
        GEOMETRY = 6,
        FRAGMENT = 7,
    };

    // A row of the table, or a custom definition. The name may carry a uniform block ("Block::"),
    // an array subscript ("[i]": one value per light or clip plane) and the placeholder "zzz" for
    // a coordinate space; flags is a condition on the feature letters, null for always.
    struct StandardVariable {
        VariableScope scope;
        const char *name;
        const char *type;
        const char *expression; // for attributes and uniforms the legacy built-in
        const char *flags;
    };

    // A name referenced during a resolution.
    struct ResolvedVariable {
        explicit ResolvedVariable(const std::string &name_);

        VariableScope get_scope() const { return definition->scope; }

        std::string name;
        const StandardVariable *definition = nullptr;
        const StandardVariable *type_definition = nullptr;
        // name with its space filled in and, once sized, without subscript
        std::string resolved_name;
        std::string qualifier; // the uniform block
        bool fuzzy = false;    // resolved_name still holds "zzz"
        std::string space;
        // An array referenced without subscript: the sum over its elements.
        bool whole_array = false;
        std::string array_subscript;
        unsigned array_size = 0;
        // The array has an element per light.
        bool per_light = false;
        std::vector<ResolvedVariable *> references; // one per identifier of the expression
        std::vector<ResolvedVariable *> referenced_by;
        bool inlined = false;
        bool complex = false; // inlined in parentheses
        // Computed inside the loop of its one user.
        bool loop_merged = false;
        // Merged into another record of the same variable, so never resolved itself.
        bool merged = false;
    };

    class VariableResolution;
    class SourceWriter;

    // Ends with a row of scope 0.
    static const StandardVariable standard_variables[];

    // invalid_variable_definition for a malformed custom definition.
    explicit ProgramBuilder(const StandardFeatures &features);
    ~ProgramBuilder();

    // Without optimisation only aliases are written inline.
    void set_optimize(bool optimize) { optimize_ = optimize; }

    // Shaders of the two stages, compiled and attached to the program as owned, and the
    // attribute and fragment output locations, which take effect when it is linked. Throws what
    // resolve() throws; std::out_of_range "ProgramBuilder::add_shaders" when a uniform array (the
    // lights) or the clip planes exceed what the context holds; compile_error, before any shader
    // is made, naming both counts when the values passed from the vertex stage exceed the
    // context's varying components, and for a source that the driver refuses.
    void add_shaders(Program &program) const;
    // A program with the shaders added, for the caller to link.
    std::unique_ptr<Program> create_program() const;

    // Resolves the names that the shader outputs need; invalid_variable_definition for
    // definitions that refer to themselves, nest too deep or have an invalid array size.
    VariableResolution resolve() const;
    // The source of the VERTEX or FRAGMENT stage; with uniform_blocks the qualified uniforms are
    // members of uniform blocks (GL_ARB_uniform_buffer_object), else plain uniforms.
    std::string create_source(const VariableResolution &resolution, VariableScope stage,
                              bool uniform_blocks) const;

    const StandardFeatures &get_features() const { return features_; }
    const std::vector<StandardVariable> &get_custom_variables() const { return custom_variables_; }
    const std::string &get_feature_flags() const { return feature_flags_; }

    // Whether the feature letters fulfil a condition, read left to right without precedence:
    // a letter tests presence, "|" and "!" before a letter make it "or" and "and not".
    bool evaluate_flags(const char *condition) const;

    // The name after the last "::".
    static const char *unqualified_name(const char *name);
    // 0 for names that differ, 1 for equal names, 2 for names equal but for a "zzz" placeholder
    // on one side (space, if given, then points to the other side's characters there), 3 when
    // one name is the other followed by an array subscript.
    static int name_match(const char *a, const char *b, const char **space);
    // The next identifier after the one at start and length (both 0 to begin with); member
    // names are skipped, and a subscript of one letter or none belongs to the identifier.
    static bool parse_identifier(const char *text, unsigned &start, unsigned &length);

private:
    void parse_custom_variables();
    StandardVariable parse_custom_variable(std::size_t start, std::size_t end);
    void check_limits(const VariableResolution &resolution, bool uniform_blocks) const;
    void bind_locations(Program &program) const;

    StandardFeatures features_;
    // The custom text, cut in place into the strings of the custom variables.
    std::string custom_text_;
    std::vector<StandardVariable> custom_variables_;
    std::string feature_flags_;
    unsigned enabled_scopes_ = 0;
    std::map<std::string, std::string> function_renames_;
    bool optimize_ = true;
};

} // namespace Qor::GL

#endif
