/*
 * Builds vertex and fragment shaders for a set of standard features and attaches them to a
 * Program. The constructor parses the custom variable definitions and picks the function renames;
 * add_shaders then resolves the variables once, checks them against the limits of the context,
 * writes both sources from that one resolution and binds the locations. It needs a current GL
 * context, and linking is a separate, later step. A keyword registered at start-up lets program
 * files reach the same path.
 */
#include "gl/shaderlang/programbuilder.h"

#include "datafile/loader.h"
#include "datafile/loaderaction.h"
#include "gl/compile_error.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/utils.h"
#include "gl/extensions/version.h"
#include "gl/fragmentshader.h"
#include "gl/program.h"
#include "gl/shaderlang/invalid_variable_definition.h"
#include "gl/shaderlang/sourcewriter.h"
#include "gl/shaderlang/variableresolution.h"
#include "gl/vertexcomponent.h"
#include "gl/vertexshader.h"
#include "strings/formatter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the identifier that starts at pos, or pos when none does.
std::size_t identifier_end(const std::string &text, std::size_t pos)
{
    if (pos >= text.size() || !is_letter(text[pos]))
        return pos;
    while (pos < text.size() && (is_letter(text[pos]) || is_digit(text[pos])))
        ++pos;
    return pos;
}

// An identifier followed by an optional subscript of letters, digits and "_".
bool is_subscripted_identifier(const std::string &text, std::size_t start)
{
    const std::size_t end = identifier_end(text, start);
    if (end == start)
        return false;
    if (end == text.size())
        return true;
    if (text[end] != '[' || text.back() != ']')
        return false;
    // An empty subscript passes too, because all_of holds for an empty range: "weights[]" is
    // accepted just like "weights[i]".
    return std::all_of(text.begin() + static_cast<long>(end) + 1, text.end() - 1,
                       [](char c) { return is_letter(c) || is_digit(c); });
}

// "name", "Block::name", either followed by a subscript such as "[i]".
bool is_variable_name(const std::string &name)
{
    std::size_t start = 0;
    const std::size_t qualifier = name.find("::");
    if (qualifier != std::string::npos) {
        // Rejects "::name" and a qualifier that is not one whole identifier. A second "::" fails
        // further down, since after the name only "[" may follow.
        if (qualifier == 0 || identifier_end(name, 0) != qualifier)
            return false;
        start = qualifier + 2;
    }
    return start < name.size() && is_subscripted_identifier(name, start);
}

// Throws for an unknown word, so a misspelt scope in custom text ends the construction of the
// builder. There is no keyword for the geometry scope.
ProgramBuilder::VariableScope parse_scope(const std::string &keyword)
{
    static const std::pair<const char *, ProgramBuilder::VariableScope> keywords[] = {
        {"uniform", ProgramBuilder::UNIFORM},   {"attribute", ProgramBuilder::ATTRIBUTE},
        {"vertex", ProgramBuilder::VERTEX},     {"fragment", ProgramBuilder::FRAGMENT},
        {"function", ProgramBuilder::FUNCTION},
    };
    for (const auto &[text, scope] : keywords) {
        if (keyword == text)
            return scope;
    }
    throw invalid_variable_definition(keyword);
}

bool is_table_name(const char *name)
{
    // The table ends with a row whose name is null.
    for (const ProgramBuilder::StandardVariable *row = ProgramBuilder::standard_variables;
         row->name; ++row) {
        if (!std::strcmp(row->name, name))
            return true;
    }
    return false;
}

// How many vec4 slots a uniform array may take: in a block the block's size, else the default
// block of the stage with fewer components.
unsigned uniform_slots(bool in_block)
{
    // A vec4 takes 16 bytes of a block or 4 components of the default block: 16384 bytes give 1024
    // slots, 1024 components give 256.
    const int slots = in_block ? get_i(GL_MAX_UNIFORM_BLOCK_SIZE) / 16
                               : std::min(get_i(GL_MAX_VERTEX_UNIFORM_COMPONENTS),
                                          get_i(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS)) /
                                     4;
    // Clamped first, as a negative value would turn into a huge unsigned limit.
    return static_cast<unsigned>(std::max(slots, 0));
}

// Each member of a struct takes one slot at least.
unsigned element_slots(const ProgramBuilder::ResolvedVariable &variable)
{
    if (!variable.type_definition)
        return 1;
    const char *type = variable.type_definition->type;
    // Counts the semicolons in the text of the type, one for each member declaration. The minimum
    // of 1 also keeps check_limits from dividing by zero.
    return std::max<unsigned>(
        static_cast<unsigned>(std::count(type, type + std::strlen(type), ';')), 1);
}

// GLSL before 1.30 has no clip distances.
unsigned supported_clip_planes(bool legacy)
{
    if (legacy)
        return 0;
    return static_cast<unsigned>(std::max(get_i(GL_MAX_CLIP_DISTANCES), 0));
}

// The components of one value of a GLSL type: a scalar 1, a vector its size, a matrix columns
// times rows, an array "T[n]" n times T; anything else a whole vector of four.
std::uint64_t type_components(const std::string &type)
{
    const std::size_t bracket = type.find('[');
    // For "vec3[2]" the size is "2" and the result 3 * 2 = 6. A size that is not a number, such as
    // a constant's name, counts as one element. The bound of nine digits keeps the conversion and
    // the product within 64 bits.
    if (bracket != std::string::npos) {
        const std::string size = type.substr(bracket + 1, type.size() - bracket - 2);
        const bool decimal = !size.empty() && size.size() <= 9 &&
                             std::all_of(size.begin(), size.end(), is_digit);
        return type_components(type.substr(0, bracket)) * (decimal ? std::stoull(size) : 1);
    }
    if (type == "float" || type == "int" || type == "uint" || type == "bool")
        return 1;
    const auto dimension = [&type](std::size_t i) { return static_cast<unsigned>(type[i] - '0'); };
    const auto is_dimension = [&type](std::size_t i) { return type[i] >= '2' && type[i] <= '4'; };
    const std::size_t vec = type.find("vec");
    // The position is 0 for "vec3" and 1 for "ivec3", with the digit as the last character in
    // both. When "vec" is absent, npos fails the first comparison.
    if (vec <= 1 && type.size() == vec + 4 && is_dimension(vec + 3))
        return dimension(vec + 3);
    if (type.starts_with("mat") && type.size() == 4 && is_dimension(3))
        return dimension(3) * dimension(3);
    // "mat4x3" gives 4 * 3 = 12.
    if (type.starts_with("mat") && type.size() == 6 && is_dimension(3) && type[4] == 'x' &&
        is_dimension(5))
        return dimension(3) * dimension(5);
    return 4;
}

// The components that the vertex stage passes on to the next stage.
struct VaryingComponents {
    std::uint64_t total = 0;
    // Those of arrays with an element per light.
    std::uint64_t for_lights = 0;
};

VaryingComponents varying_components(const ProgramBuilder::VariableResolution &resolution)
{
    VaryingComponents components;
    for (const ProgramBuilder::ResolvedVariable *variable : resolution.get_resolved()) {
        const unsigned flags =
            ProgramBuilder::VariableResolution::interface_flags(*variable, ProgramBuilder::VERTEX);
        // Built-in outputs such as gl_Position are left out of the sum.
        if (!(flags & 2) || variable->resolved_name.starts_with("gl_"))
            continue;
        // For a whole array the type is counted once, without multiplying by array_size. Otherwise
        // a vec3 with array_size 8 adds 24, and an array_size of 0 stands for a single value.
        const unsigned elements = variable->whole_array ? 1 : std::max(variable->array_size, 1u);
        const std::uint64_t count = type_components(variable->definition->type) * elements;
        components.total += count;
        if (variable->per_light && !variable->whole_array)
            components.for_lights += count;
    }
    return components;
}

// Core contexts from 3.2 state the limit per stage.
unsigned varying_component_limit()
{
    // A varying has to fit both as a vertex output and as a fragment input, so the smaller limit
    // holds.
    const int limit = get_gl_version() >= Version(3, 2)
                          ? std::min(get_i(GL_MAX_VERTEX_OUTPUT_COMPONENTS),
                                     get_i(GL_MAX_FRAGMENT_INPUT_COMPONENTS))
                          : get_i(GL_MAX_VARYING_COMPONENTS);
    return static_cast<unsigned>(std::max(limit, 0));
}

// The "standard" keyword of program files: standard shaders for the features of its
// sub-statements.
class StandardKeyword : public DataFile::LoaderAction {
public:
    void execute(DataFile::Loader &loader, const DataFile::Statement &) const override
    {
        add_shaders(loader);
    }

    // Both forms of the statement act alike; the arguments are not looked at.
    void execute(DataFile::Loader &loader, const DataFile::ArgumentStore &) const override
    {
        add_shaders(loader);
    }

    std::string get_signature() const override { return std::string(); }

private:
    static void add_shaders(DataFile::Loader &loader)
    {
        // Casting to a reference throws std::bad_cast if the keyword is used in a loader that is
        // not a Program::Loader.
        Program &program = dynamic_cast<Program::Loader &>(loader).get_object();
        StandardFeatures features;
        StandardFeatures::Loader features_loader(features);
        // The sub-statements have to be loaded before the builder is made, since its constructor
        // reads the features.
        loader.load_sub(features_loader);
        ProgramBuilder(features).add_shaders(program);
    }
};



} // namespace

// Every program that links this library has the keyword, also one that loads programs only from
// files: the library's link options name this object (gl/shaderlang/CMakeLists.txt).
extern "C" const bool qor_gl_standard_keyword_registered = [] {
    // Runs during static initialisation. The inner lambda creates a new action for each loader it
    // is called with.
    Program::Loader::register_keywords(
        [](Program::Loader &loader) { loader.add("standard", new StandardKeyword); });
    return true;
}();

ProgramBuilder::ResolvedVariable::ResolvedVariable(const std::string &name_)
    : name(name_)
    , resolved_name(name_)
    , fuzzy(name_.find("zzz") != std::string::npos)
{
    // "tint[i]" gives the subscript "i" and "tint[]" an empty one. The size check keeps the length
    // from wrapping below zero when nothing follows the bracket.
    const std::size_t bracket = name_.find('[');
    if (bracket != std::string::npos && name_.size() >= bracket + 2)
        array_subscript = name_.substr(bracket + 1, name_.size() - bracket - 2);
}

// Throws invalid_variable_definition when the custom text is malformed. The enabled scopes are a
// mask with one bit per VariableScope value, and the geometry bit is cleared unless the feature is
// on.
ProgramBuilder::ProgramBuilder(const StandardFeatures &features)
    : features_(features)
    , custom_text_(features.custom)
    , feature_flags_(features.create_flags())
    , enabled_scopes_(features.geometry ? 0xFFu : 0xFFu & ~(1u << GEOMETRY))
{
    parse_custom_variables();
    if (features_.legacy) {
        // In older GLSL shadow2D returns a vec4, so one component is taken from it. The newer
        // texture function covers all sampler types and returns a float for shadow samplers.
        function_renames_["shadow2D"] = "shadow2D(...).r";
    } else {
        for (const char *name : {"texture1D", "texture2D", "texture3D", "textureCube", "shadow2D"})
            function_renames_[name] = "texture";
    }
}

ProgramBuilder::~ProgramBuilder() = default;

// Definitions end with ";"; their texts are cut out of the builder's copy of the custom text,
// which lives as long as the builder.
void ProgramBuilder::parse_custom_variables()
{
    std::size_t pos = 0;
    while ((pos = custom_text_.find_first_not_of(" \t\n", pos)) != std::string::npos) {
        // Stray semicolons are skipped, so empty definitions do no harm.
        if (custom_text_[pos] == ';') {
            ++pos;
            continue;
        }
        const std::size_t end = custom_text_.find(';', pos);
        // The last definition needs its semicolon as well; the error carries the unfinished rest.
        if (end == std::string::npos)
            throw invalid_variable_definition(custom_text_.substr(pos));
        // The stored variables point into custom_text_. Parsing overwrites single characters and
        // never changes its length, so earlier pointers stay valid.
        custom_variables_.push_back(parse_custom_variable(pos, end));
        pos = end + 1;
    }
}

// The scope keyword, the type and the name, then "=" and the expression, or for a function the
// parameter list in parentheses, which becomes the expression.
ProgramBuilder::StandardVariable ProgramBuilder::parse_custom_variable(std::size_t start,
                                                                       std::size_t end)
{
    char *const text = custom_text_.data();
    const std::size_t equals = custom_text_.find('=', start);
    // An "=" that belongs to a later definition lies beyond end, and npos is larger than any
    // position, so neither counts as an expression here.
    const bool has_expression = equals < end;
    const std::size_t declaration_end = has_expression ? equals : end;
    struct Token {
        std::size_t start;
        std::size_t end;
    };
    std::vector<Token> tokens;
    // Splits at blanks up to the "=" or the ";". In "vertex float fade = 0.5;" the tokens are
    // "vertex", "float" and "fade", and "0.5" becomes the expression.
    for (std::size_t i = start; i < declaration_end; ++i) {
        if (is_blank(text[i]))
            continue;
        tokens.push_back({i, i});
        while (i < declaration_end && !is_blank(text[i]))
            ++i;
        tokens.back().end = i;
    }
    auto token = [&](std::size_t i) {
        return custom_text_.substr(tokens[i].start, tokens[i].end - tokens[i].start);
    };

    StandardVariable variable{};
    if (tokens.empty())
        throw invalid_variable_definition("incomplete declaration");
    variable.scope = parse_scope(token(0));
    if (tokens.size() < 3)
        throw invalid_variable_definition("incomplete declaration");
    if (!is_subscripted_identifier(token(1), 0))
        throw invalid_variable_definition(format("invalid type %s", token(1)));
    const std::string name = token(2);
    // A function name has to be a plain identifier, so a blank must separate it from the "(" that
    // follows; "fade(float" as a single token is refused.
    const bool valid_name = variable.scope == FUNCTION ? identifier_end(name, 0) == name.size()
                                                       : is_variable_name(name);
    if (!valid_name)
        throw invalid_variable_definition(format("invalid name %s", name));

    if (variable.scope == FUNCTION) {
        if (has_expression)
            throw invalid_variable_definition("function with expression");
        // Looks for the list behind the scope, type and name. "function float fade (float x);"
        // yields the expression "float x".
        auto open = std::find_if(tokens.begin() + 3, tokens.end(),
                                 [text](const Token &t) { return text[t.start] == '('; });
        const std::size_t close =
            open == tokens.end() ? std::string::npos : custom_text_.find(')', open->start);
        // A ")" found beyond end belongs to a later definition.
        if (close == std::string::npos || close > end)
            throw invalid_variable_definition("no argument list");
        text[close] = 0;
        variable.expression = text + open->start + 1;
    } else if (has_expression) {
        const std::size_t expression = custom_text_.find_first_not_of(" \t\n", equals + 1);
        // Covers "= ;", where the first character that is not blank is the semicolon itself, and
        // also npos.
        if (expression >= end)
            throw invalid_variable_definition("no expression");
        text[end] = 0;
        variable.expression = text + expression;
    } else if (variable.scope == VERTEX || variable.scope == FRAGMENT) {
        // Only attributes and uniforms come from elsewhere.
        throw invalid_variable_definition("no expression");
    }
    // What follows the type and the name has been read.
    text[tokens[1].end] = 0;
    // The character after a token is a blank, the "=" or the ";", so the terminator cuts off
    // nothing of the name. This has to come after the calls of token, which copy from the same
    // text.
    text[tokens[2].end] = 0;
    variable.type = text + tokens[1].start;
    variable.name = text + tokens[2].start;
    // No feature letter is "o": the conditions of custom definitions are never evaluated.
    variable.flags = is_table_name(variable.name) ? "o" : nullptr;
    return variable;
}

// Applies the letters from left to right without precedence, each joined to the result so far by
// the operator before it. With the features "bc", the condition "a|b!c" goes from false for a to
// true for b, and back to false because c is present. A null condition holds.
bool ProgramBuilder::evaluate_flags(const char *condition) const
{
    if (!condition)
        return true;
    bool result = true;
    char pending = '&';
    for (const char *c = condition; *c; ++c) {
        // Only the last operator before a letter counts, so "&!" means the same as "!", namely
        // "and not".
        if (*c < 'a' || *c > 'z') {
            pending = *c;
            continue;
        }
        const bool present = feature_flags_.find(*c) != std::string::npos;
        if (pending == '&')
            result = result && present;
        else if (pending == '|')
            result = result || present;
        else if (pending == '!')
            result = result && !present;
        pending = '&';
    }
    return result;
}

// Returns a pointer into the given string, not a copy: the part after the last "::", or the whole
// name when there is none.
const char *ProgramBuilder::unqualified_name(const char *name)
{
    const char *result = name;
    for (const char *c = name; *c; ++c) {
        if (c[0] == ':' && c[1] == ':')
            result = c + 2;
    }
    return result;
}

// Compares two names in which a run of up to three "z" in one may stand for other characters in
// the other. Returns 0 for no match, 1 for equal names, 2 for a match through "z", and 3 when one
// name ends where the other goes on with "[". "fog_zzz" against "fog_eye" gives 2 and sets space
// to "eye".
int ProgramBuilder::name_match(const char *a, const char *b, const char **space)
{
    int first = -1;
    bool z_in_a = false;
    int i = 0;
    for (; a[i] && b[i]; ++i) {
        if (a[i] == b[i])
            continue;
        if (a[i] != 'z' && b[i] != 'z')
            return 0;
        if (first < 0) {
            first = i;
            z_in_a = a[i] == 'z';
            // Written at the first difference, so space may have been changed even when the result
            // is 0.
            if (space)
                *space = z_in_a ? b + i : a + i;
        } else if (i - first >= 3 || (a[i] == 'z') != z_in_a) {
            // A difference three or more places after the first one, or a "z" on the other side,
            // rules out a match.
            return 0;
        }
    }
    if (!a[i] && !b[i])
        return first < 0 ? 1 : 2;
    return (a[i] ? a[i] : b[i]) == '[' ? 3 : 0;
}

// Steps to the next identifier after the range given by start and length, so a scan begins with
// both at 0. In "tint[i].rgb * k" the first call finds "tint[i]" and the second "k", because
// member names after a dot are skipped. At the end of the text it returns false and leaves both
// values as they were.
bool ProgramBuilder::parse_identifier(const char *text, unsigned &start, unsigned &length)
{
    unsigned i = start + length;
    while (text[i]) {
        if (text[i] == '.') {
            ++i;
            while (is_letter(text[i]))
                ++i;
        } else if (is_letter(text[i])) {
            break;
        } else {
            ++i;
        }
    }
    if (!text[i])
        return false;
    start = i;
    while (is_letter(text[i]) || is_digit(text[i]))
        ++i;
    // An empty subscript or one of a single letter belongs to the identifier. A number such as
    // "[0]" stays outside.
    if (text[i] == '[' && text[i + 1] == ']') {
        i += 2;
    } else if (text[i] == '[' && is_letter(text[i + 1]) && text[i + 1] != '_' &&
               text[i + 2] == ']') {
        i += 3;
    }
    length = i - start;
    return true;
}

ProgramBuilder::VariableResolution ProgramBuilder::resolve() const
{
    return VariableResolution(*this);
}

std::string ProgramBuilder::create_source(const VariableResolution &resolution, VariableScope stage,
                                          bool uniform_blocks) const
{
    return SourceWriter(*this, resolution, uniform_blocks).create_source(stage);
}

void ProgramBuilder::add_shaders(Program &program) const
{
    // Uniform blocks need the extension line, which only the newer sources have.
    const bool uniform_blocks = !features_.legacy && ARB_uniform_buffer_object;
    // Both stages are written from this one resolution, so they work from the same set of resolved
    // variables.
    const VariableResolution resolution = resolve();
    // Comes before any shader object is made, so a feature set that exceeds the limits leaves the
    // program untouched.
    check_limits(resolution, uniform_blocks);
    const std::string vertex = create_source(resolution, VERTEX, uniform_blocks);
    const std::string fragment = create_source(resolution, FRAGMENT, uniform_blocks);
    program.attach_shader_owned(std::make_unique<VertexShader>(vertex).release());
    program.attach_shader_owned(std::make_unique<FragmentShader>(fragment).release());
    bind_locations(program);
}

// The program is returned unlinked, so the caller can still add to it before calling link.
std::unique_ptr<Program> ProgramBuilder::create_program() const
{
    auto program = std::make_unique<Program>();
    add_shaders(*program);
    return program;
}

// Arrays beyond what the context holds would reach the driver with sizes from data files.
void ProgramBuilder::check_limits(const VariableResolution &resolution, bool uniform_blocks) const
{
    for (const ResolvedVariable *variable : resolution.get_resolved()) {
        if (variable->get_scope() != UNIFORM || !variable->array_size)
            continue;
        // Starting from the array's own size means no limit, which remains so for inlined
        // variables other than legacy arrays over MAX_LIGHTS. For the rest, 1024 slots and a
        // struct of three members allow 1024 / 3 = 341 elements. Each array is checked by itself.
        unsigned limit = variable->array_size;
        if (!variable->inlined)
            limit = uniform_slots(uniform_blocks && !variable->qualifier.empty()) /
                    element_slots(*variable);
        else if (features_.legacy && variable->array_subscript == "MAX_LIGHTS")
            limit = static_cast<unsigned>(std::max(get_i(GL_MAX_LIGHTS), 0));
        if (variable->array_size > limit)
            throw std::out_of_range("ProgramBuilder::add_shaders");
    }
    // In legacy mode the supported number is 0, so clipping with one plane or more is refused.
    if (features_.clipping && features_.max_clip_planes > supported_clip_planes(features_.legacy))
        throw std::out_of_range("ProgramBuilder::add_shaders");
    // Drivers refuse too many varyings only when linking, and some crash on them.
    const VaryingComponents components = varying_components(resolution);
    const unsigned limit = varying_component_limit();
    if (components.total > limit) {
        const unsigned lights = features_.max_lights;
        // Names the part that grows with the number of lights, since lowering that number is a way
        // to get below the limit.
        const std::string share =
            components.for_lights ? format(", %d of them for %d light%s", components.for_lights,
                                           lights, lights == 1 ? "" : "s")
                                  : std::string();
        throw compile_error(format("the shaders need %d varying components%s, the context has %d",
                                   components.total, share, limit));
    }
}

// Has to run before the program is linked, because GL applies these bindings at link time.
void ProgramBuilder::bind_locations(Program &program) const
{
    if (!features_.legacy) {
        program.bind_fragment_data(0, "frag_color");
        program.bind_attribute(VERTEX4, "vertex");
        if (features_.lighting)
            program.bind_attribute(NORMAL3, "normal");
        else if (features_.material)
            program.bind_attribute(COLOR4_FLOAT, "color");
        // A normal map needs texture coordinates even when no texture is in use.
        if (features_.texture || features_.normal_map)
            program.bind_attribute(TEXCOORD4, "texcoord");
    }
    if (features_.normal_map) {
        // These two are bound by number in legacy mode too, so vertex data must be supplied at the
        // same locations.
        program.bind_attribute(4, "tangent");
        program.bind_attribute(5, "binormal");
    }
}

// Delegating to Program() completes the object first, so its destructor runs if building the
// shaders or linking throws.
Program::Program(const StandardFeatures &features)
    : Program()
{
    ProgramBuilder(features).add_shaders(*this);
    link();
}

} // namespace Qor::GL
