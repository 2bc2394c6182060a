/*
 * Turns a resolved set of shader variables into the GLSL text of one stage. create_source() fixes
 * stage_ and appends the version, globals, interface and main() to source_. Flag bits from
 * VariableResolution steer the output: 1 is a stage input, 2 a stage output and 4 a name that is
 * assigned directly. Scalar statements go straight to source_, while arrays wait in batch_ until
 * close_batch() writes their common loop. Expressions grow by mutual recursion of expand() and
 * create_expression().
 */
#include "gl/shaderlang/sourcewriter.h"

#include "gl/shaderlang/invalid_variable_definition.h"
#include "gl/shaderlang/variableresolution.h"
#include "strings/formatter.h"

#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

namespace Qor::GL {

namespace {

using ResolvedVariable = ProgramBuilder::ResolvedVariable;

// The letter before the names of a stage's outputs.
char prefix_letter(ProgramBuilder::VariableScope scope)
{
    if (scope == ProgramBuilder::VERTEX)
        return 'v';
    if (scope == ProgramBuilder::GEOMETRY)
        return 'g';
    // The other stages put no letter before their outputs; prefixed() takes 0 to mean the bare
    // name.
    return 0;
}

std::string prefixed(char prefix, const std::string &name)
{
    return prefix ? format("%c_%s", prefix, name) : name;
}

// For each "(" the position of its ")", or npos.
std::vector<std::size_t> matching_parentheses(const std::string &text)
{
    // A stack of open positions pairs them: for "f(a(b))" entry 3 becomes 5 and entry 1 becomes 6.
    // A stray ")" is skipped and an unclosed "(" keeps npos.
    std::vector<std::size_t> matches(text.size(), std::string::npos);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            open.push_back(i);
        } else if (text[i] == ')' && !open.empty()) {
            matches[open.back()] = i;
            open.pop_back();
        }
    }
    return matches;
}

} // namespace

// Keeps pointers to the builder and the resolution, so both must outlive the writer. Legacy
// sources get no uniform blocks even if the caller asks for them.
ProgramBuilder::SourceWriter::SourceWriter(const ProgramBuilder &builder,
                                           const VariableResolution &resolution,
                                           bool uniform_blocks)
    : builder_(&builder)
    , resolution_(&resolution)
    , uniform_blocks_(uniform_blocks && !builder.features_.legacy)
{}

std::string ProgramBuilder::SourceWriter::create_source(VariableScope stage)
{
    // The helpers read stage_, so it is set before anything is written. Clearing the buffers lets
    // one writer produce several stages, as the move below leaves source_ unspecified.
    stage_ = stage;
    source_.clear();
    batch_.clear();
    write_header();
    write_globals();
    write_interface();
    // GLSL wants a declared size for gl_ClipDistance before a loop counter may index it.
    // write_interface() skips names in gl_, so the line is added here.
    if (stage == VERTEX && builder_->features_.clipping)
        source_ += format("out float gl_ClipDistance[%d];\n", builder_->features_.max_clip_planes);
    write_main();
    return std::move(source_);
}

void ProgramBuilder::SourceWriter::write_header()
{
    if (builder_->features_.legacy)
        return;
    // The version line must precede all other code, and the extension line all declarations. GLSL
    // 1.30 has uniform blocks only through the extension.
    source_ += "#version 130\n";
    if (uniform_blocks_)
        source_ += "#extension GL_ARB_uniform_buffer_object: require\n";
}

// Function prototypes, structs and uniforms used in the stage, then the uniform blocks by name.
// A block lists all its members in both stages, so that the two declarations agree.
void ProgramBuilder::SourceWriter::write_globals()
{
    // Several uniforms may share a struct; the set lets it be written once, ahead of the first
    // uniform that uses it, since GLSL needs a type declared before its use.
    std::set<const StandardVariable *> written_types;
    auto write_type = [&](const ResolvedVariable &variable) {
        if (variable.type_definition && written_types.insert(variable.type_definition).second)
            source_ += format("%s;\n", create_type_declaration(variable));
    };
    std::set<std::string> blocks;
    for (const ResolvedVariable *variable : resolution_->get_resolved()) {
        if (!is_used_in_stage(*variable))
            continue;
        if (variable->get_scope() == FUNCTION) {
            source_ += format("%s;\n", create_declaration(*variable));
        } else if (variable->get_scope() == UNIFORM && !variable->inlined) {
            write_type(*variable);
            // The qualifier is the name of the block; without blocks its members become plain
            // uniforms.
            if (variable->qualifier.empty() || !uniform_blocks_)
                source_ += format("uniform %s;\n", create_declaration(*variable));
            else
                blocks.insert(variable->qualifier);
        }
    }
    // The set yields each block once and in name order. Structs get a pass of their own because
    // GLSL does not allow a struct definition inside a block.
    for (const std::string &block : blocks) {
        auto is_member = [&block](const ResolvedVariable &variable) {
            return variable.get_scope() == UNIFORM && variable.qualifier == block;
        };
        // A member that only the other stage uses may still need its struct here.
        for (const ResolvedVariable *variable : resolution_->get_resolved()) {
            if (is_member(*variable))
                write_type(*variable);
        }
        source_ += format("uniform %s\n{\n", block);
        for (const ResolvedVariable *variable : resolution_->get_resolved()) {
            if (is_member(*variable))
                source_ += format("\t%s;\n", create_declaration(*variable));
        }
        source_ += "};\n";
    }
}

void ProgramBuilder::SourceWriter::write_interface()
{
    const bool legacy = builder_->features_.legacy;
    const char *input = legacy ? (stage_ == VERTEX ? "attribute" : "varying") : "in";
    const char *output = legacy ? "varying" : "out";
    for (const ResolvedVariable *variable : resolution_->get_resolved()) {
        if (variable->resolved_name.starts_with("gl_"))
            continue;
        const unsigned flags = flags_of(*variable);
        // An input takes the letter of the stage before, so that the v_vd declared as output by
        // the vertex stage has the same name here and the two link.
        if (flags & 1)
            source_ +=
                format("%s %s;\n", input, create_declaration(*variable, input_prefix(stage_)));
        if (flags & 2)
            source_ +=
                format("%s %s;\n", output, create_declaration(*variable, prefix_letter(stage_)));
    }
}

// Arrays of the stage follow one another in the resolved list as their expressions need them;
// a run of one size becomes one loop, which an array computed inside the loop of its user
// (loop-merged) keeps open.
void ProgramBuilder::SourceWriter::write_main()
{
    source_ += "void main()\n{\n";
    for (const ResolvedVariable *variable : resolution_->get_resolved()) {
        const unsigned flags = flags_of(*variable);
        const unsigned size = variable->array_size;
        // One loop has one count, so a change of size ends the batch. While its last member is
        // loop-merged it stays open, and plain statements met meanwhile land before the loop,
        // whose text only close_batch() writes.
        if (!batch_.empty() && size != batch_.back()->array_size && !batch_.back()->loop_merged)
            close_batch();
        // An array of size 1 is normally a plain variable and needs no loop. With flag 4 the
        // target is declared elsewhere as an array, so even a single element must be written by
        // index.
        const bool array = size >= 2 || (size == 1 && (flags & 4));
        if (array && (variable->get_scope() == stage_ || (flags & 2))) {
            batch_.push_back(variable);
            continue;
        }
        write_statement(*variable, flags);
    }
    if (!batch_.empty())
        close_batch();
    source_ += "}";
}

// Writes a variable outside any loop. With flag 4 it is assigned under its own name, otherwise the
// statement also declares it as a local. An inlined output skips the local and puts its expression
// straight into the lettered name.
void ProgramBuilder::SourceWriter::write_statement(const ResolvedVariable &variable, unsigned flags)
{
    if (variable.get_scope() == stage_ && !variable.inlined) {
        const std::string target =
            (flags & 4) ? variable.resolved_name : create_declaration(variable);
        source_ += format("\t%s = %s;\n", target, value(variable, std::string()));
    }
    // Passed on to the next stage.
    if ((flags & 6) == 2)
        source_ +=
            format("\t%s = %s;\n", prefixed(prefix_letter(stage_), variable.resolved_name),
                   variable.inlined ? value(variable, std::string()) : variable.resolved_name);
}

// Locals are declared before the loop so that later statements can read them. Inside it the values
// come first, in batch order, so that a member may read earlier ones, and the copies to the
// outputs last.
void ProgramBuilder::SourceWriter::close_batch()
{
    for (const ResolvedVariable *member : batch_) {
        if (member->loop_merged)
            continue;
        const unsigned flags = flags_of(*member);
        // Outputs need a local only when their values are computed into one.
        const bool computed_here = member->get_scope() == stage_ && !member->inlined;
        // Skips an output that is inlined, computed in another stage or assigned directly, since
        // nothing would be stored in its local.
        if ((flags & 2) && !(computed_here && !(flags & 4)))
            continue;
        // A sum starts at zero.
        if (member->whole_array)
            source_ +=
                format("\t%s = %s(0.0);\n", create_declaration(*member), member->definition->type);
        else
            source_ += format("\t%s;\n", create_declaration(*member));
    }
    source_ += format("\tfor(int i=0; i<%d; ++i)\n\t{\n", batch_.back()->array_size);
    for (const ResolvedVariable *member : batch_) {
        if (member->get_scope() != stage_ || member->inlined)
            continue;
        std::string target;
        // A loop-merged member is declared anew in each pass, without a size. A whole_array member
        // adds up the passes: with two elements it ends as 0.0 + value 0 + value 1. Others fill
        // element i.
        if (member->loop_merged)
            target = create_declaration(*member, 0, true);
        else if (member->whole_array)
            target = member->resolved_name;
        else
            target = member->resolved_name + "[i]";
        source_ += format("\t\t%s %s %s;\n", target, member->whole_array ? "+=" : "=",
                          value(*member, "i"));
    }
    for (const ResolvedVariable *member : batch_) {
        // Flag 4 marks outputs that the loop above has already assigned under their own names.
        if ((flags_of(*member) & 6) != 2)
            continue;
        source_ +=
            format("\t\t%s[i] = %s;\n", prefixed(prefix_letter(stage_), member->resolved_name),
                   member->inlined ? value(*member, "i") : member->resolved_name + "[i]");
    }
    source_ += "\t}\n";
    batch_.clear();
}

std::string ProgramBuilder::SourceWriter::create_declaration(const ResolvedVariable &variable,
                                                             char prefix, bool no_suffix) const
{
    const StandardVariable &definition = *variable.definition;
    // For a function the expression field holds the parameter list, which makes this a prototype.
    if (definition.scope == FUNCTION)
        return format("%s %s(%s)", definition.type, variable.resolved_name,
                      definition.expression ? definition.expression : "");
    // A uniform's type may carry its own brackets. They are cut off and array_size is used
    // instead: type "vec4[8]" with array_size 2 gives "vec4 name[2]".
    const char *size = std::strrchr(definition.type, '[');
    if (definition.scope == UNIFORM && !variable.array_subscript.empty() && size)
        return format("%s %s[%d]", std::string(definition.type, size), variable.resolved_name,
                      variable.array_size);
    std::string suffix;
    // Size 1 gets no suffix, and create_expression() leaves out the subscript of such a variable
    // outside a loop to match.
    if (!variable.whole_array && variable.array_size >= 2 && !no_suffix)
        suffix = format("[%d]", variable.array_size);
    return format("%s %s%s", definition.type, prefixed(prefix, variable.resolved_name), suffix);
}

std::string
ProgramBuilder::SourceWriter::create_type_declaration(const ResolvedVariable &variable) const
{
    if (!variable.type_definition)
        throw std::logic_error("no type");
    // The name goes between keyword and body: "struct { vec4 a; }" named S gives "struct S { vec4
    // a; }". The caller adds the semicolon.
    const char *type = variable.type_definition->type;
    const char *body = std::strchr(type, '{');
    if (std::strncmp(type, "struct", 6) || !body)
        throw invalid_variable_definition("invalid typedef");
    return format("struct %s %s", variable.type_definition->name, body);
}

std::string ProgramBuilder::SourceWriter::create_expression(const ResolvedVariable &variable,
                                                            VariableScope stage,
                                                            const std::string &index) const
{
    std::string text = variable.resolved_name;
    if (variable.definition) {
        const char prefix = input_prefix(stage);
        // The input test comes before inlining because the value arrives computed from an earlier
        // stage. Vertex inputs have no letter and keep their plain name.
        if ((VariableResolution::interface_flags(variable, stage) & 1) && prefix) {
            text = prefixed(prefix, variable.resolved_name);
        } else if (variable.inlined) {
            // expand() has already applied the index, so no subscript follows. The parentheses
            // keep precedence: a+b put in for x in x*c must become (a+b)*c.
            std::string expression = expand(variable, index);
            return variable.complex ? "(" + expression + ")" : expression;
        }
    }
    if (!variable.array_subscript.empty() && !variable.loop_merged) {
        if (!index.empty())
            text += "[" + index + "]";
        else if (!variable.definition || variable.get_scope() == UNIFORM)
            text += "[0]";
    }
    return text;
}

// Functions are renamed once, after nested expressions are expanded. Renaming inside expand()
// would run over the replacements again at each outer level.
std::string ProgramBuilder::SourceWriter::value(const ResolvedVariable &variable,
                                                const std::string &index) const
{
    return rename_functions(expand(variable, index));
}

// The expression with each identifier written as its reference is seen from the variable's
// scope; the references stand in the order of the identifiers.
std::string ProgramBuilder::SourceWriter::expand(const ResolvedVariable &variable,
                                                 const std::string &index) const
{
    const char *expression = variable.definition->expression;
    if (!expression)
        return std::string();
    std::string result;
    unsigned start = 0;
    unsigned length = 0;
    unsigned copied = 0;
    for (const ResolvedVariable *reference : variable.references) {
        // Each step moves start and length to the next identifier, and the text between
        // identifiers is copied unchanged. One reference is used up per identifier, so a missing
        // one would shift all later names.
        if (!parse_identifier(expression, start, length))
            break;
        result.append(expression + copied, start - copied);
        result += create_expression(*reference, variable.get_scope(), index);
        copied = start + length;
    }
    result += expression + copied;
    return result;
}

// A replacement with parentheses wraps the call: its text before "(" takes the function's
// place and its text after ")" follows the call's closing parenthesis.
std::string ProgramBuilder::SourceWriter::rename_functions(const std::string &text) const
{
    // With the replacement "h().r" for g, "g(a, b)" becomes "h(a, b).r": "h" replaces the name,
    // and ".r" waits in call_ends for position 6, where the call closes.
    const auto &renames = builder_->function_renames_;
    const std::vector<std::size_t> matches = matching_parentheses(text);
    std::vector<std::pair<std::size_t, std::string>> call_ends;
    std::string result;
    std::size_t copied = 0;
    auto copy_to = [&](std::size_t end) {
        for (; copied < end; ++copied) {
            result += text[copied];
            // A nested call closes before the one around it, so the next end to reach is at the
            // back.
            if (!call_ends.empty() && call_ends.back().first == copied) {
                result += call_ends.back().second;
                call_ends.pop_back();
            }
        }
    };
    unsigned start = 0;
    unsigned length = 0;
    while (parse_identifier(text.c_str(), start, length)) {
        copy_to(start);
        copied = start + length;
        auto rename = renames.find(text.substr(start, length));
        if (rename == renames.end()) {
            result.append(text, start, length);
            continue;
        }
        const std::string &replacement = rename->second;
        const std::size_t open = replacement.find('(');
        const std::size_t close = replacement.rfind(')');
        const std::size_t call = start + length;
        // Without a closed call to wrap, the replacement is pasted whole. It is not searched for
        // further renames, as the scan goes on in text.
        if (open != std::string::npos && close != std::string::npos && call < text.size() &&
            text[call] == '(' && matches[call] != std::string::npos) {
            result.append(replacement, 0, open);
            call_ends.emplace_back(matches[call], replacement.substr(close + 1));
        } else {
            result += replacement;
        }
    }
    copy_to(text.size());
    return result;
}

// The letter of the enabled stage before this one.
char ProgramBuilder::SourceWriter::input_prefix(VariableScope stage) const
{
    // Disabled stages are passed over: fragment inputs take g with a geometry stage enabled, and v
    // with only the vertex stage before them.
    for (int scope = stage - 1; scope > 0; --scope) {
        if (builder_->enabled_scopes_ & (1u << scope))
            return prefix_letter(static_cast<VariableScope>(scope));
    }
    return 0;
}

bool ProgramBuilder::SourceWriter::is_used_in_stage(const ResolvedVariable &variable) const
{
    for (const ResolvedVariable *user : variable.referenced_by) {
        if (user->get_scope() == stage_)
            return true;
    }
    return false;
}

unsigned ProgramBuilder::SourceWriter::flags_of(const ResolvedVariable &variable) const
{
    return VariableResolution::interface_flags(variable, stage_);
}

} // namespace Qor::GL
