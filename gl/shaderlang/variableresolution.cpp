/*
 * Finds the variables that a set of shader outputs needs by following expressions back from the
 * outputs, and decides how each is written. The constructor seeds records_ with the output names,
 * then runs its passes in a fixed order: definitions are matched to records and add records for
 * the names they mention, the graph is checked for cycles and depth, array sizes spread along it,
 * and inlining is decided from sizes and uses. Records are linked by plain pointers, references
 * towards the inputs and referenced_by towards the outputs, and both directions have to be kept in
 * step.
 */
#include "gl/shaderlang/variableresolution.h"

#include "gl/shaderlang/invalid_variable_definition.h"
#include "strings/formatter.h"
#include "strings/lexicalconverter.h"
#include "strings/utils.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace Qor::GL {

namespace {

using ResolvedVariable = ProgramBuilder::ResolvedVariable;

// True when the first identifier starts at offset 0 and ends at the terminator, so that the
// expression is a single name.
bool is_alias(const char *expression)
{
    unsigned start = 0;
    unsigned length = 0;
    return ProgramBuilder::parse_identifier(expression, start, length) && start == 0 &&
           !expression[length];
}

bool is_name_character(char c)
{
    // The dot counts as part of a name, so a member access or swizzle is as simple as the name
    // itself.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

// Whether the expression holds, outside parentheses, anything but names and members.
bool is_complex(const char *expression)
{
    // "a + b" is complex at its first space, and so is "f(x) * y" after the closing parenthesis,
    // while "f(a + b)" is not, because its operator stands at depth 1.
    int depth = 0;
    for (const char *c = expression; *c; ++c) {
        if (*c == '(')
            ++depth;
        else if (*c == ')')
            --depth;
        else if (depth <= 0 && !is_name_character(*c))
            return true;
    }
    return false;
}

bool has_user_of_scope(const ResolvedVariable &variable, ProgramBuilder::VariableScope scope)
{
    return std::any_of(
        variable.referenced_by.begin(), variable.referenced_by.end(),
        [scope](const ResolvedVariable *user) { return user->get_scope() == scope; });
}

} // namespace

ProgramBuilder::VariableResolution::VariableResolution(const ProgramBuilder &builder)
    : builder_(&builder)
{
    records_.emplace_back(builder.features_.legacy ? "gl_FragColor" : "frag_color");
    records_.emplace_back("gl_Position");
    if (builder.features_.clipping)
        records_.emplace_back("gl_ClipDistance[i]");
    walk_definitions();
    // Comes before the sizes are settled, since settle_array_size recurses along the references
    // and relies on the limit checked here.
    check_nesting();
    // Backwards, because a name is usually recorded after its first user: sizes are then mostly
    // known for the references before their users ask for them.
    for (auto record = records_.rbegin(); record != records_.rend(); ++record)
        settle_array_size(*record, nullptr);
    settled_at_.clear();
    decide_inlining();
}

// A custom definition is taken before the table's first row of its name, or at once when the
// table has no such name; the rows whose conditions fail are skipped.
void ProgramBuilder::VariableResolution::walk_definitions()
{
    // The cursor only moves forward, so the custom definitions have to stand in the order of the
    // table's names; one that is waiting for its row holds back all that follow it.
    const std::vector<StandardVariable> &custom = builder_->custom_variables_;
    auto next_custom = custom.begin();
    for (const StandardVariable *row = standard_variables; row->name;) {
        if (next_custom != custom.end() &&
            (!next_custom->flags || !std::strcmp(next_custom->name, row->name))) {
            // The row is not advanced here, so several custom definitions of one name are all
            // taken before it. They win over the row because process passes over records that
            // already have a definition.
            process(*next_custom++);
            continue;
        }
        if (builder_->evaluate_flags(row->flags))
            process(*row);
        ++row;
    }
}

void ProgramBuilder::VariableResolution::process(const StandardVariable &definition)
{
    if (definition.scope == TYPE) {
        process_type(definition);
        return;
    }
    const char *unqualified = unqualified_name(definition.name);
    // The first record that this definition resolves to a concrete name; the records of the
    // same variable found after it are merged into it.
    ResolvedVariable *first = nullptr;
    // New records are appended while the list is walked, and are visited too.
    for (ResolvedVariable &record : records_) {
        // A record keeps the first definition that matches it, which makes the order of the walk
        // the order of precedence.
        if (record.definition || record.merged ||
            !name_match(record.resolved_name.c_str(), unqualified, nullptr))
            continue;
        if (first) {
            merge(record, *first);
            continue;
        }
        resolve(record, definition, unqualified);
        // A record that still holds its placeholder cannot stand for the others, so the next match
        // is resolved on its own with the same definition.
        if (!record.fuzzy)
            first = &record;
        // A function's parameters are declarations, not uses.
        if (definition.expression && definition.scope != FUNCTION)
            add_references(record, definition.expression);
    }
}

void ProgramBuilder::VariableResolution::process_type(const StandardVariable &definition)
{
    // Only variables resolved so far are seen, so a type has to be defined after the variables
    // that use it; the first matching type is kept.
    for (ResolvedVariable *variable : resolved_) {
        if (!variable->type_definition &&
            name_match(variable->definition->type, definition.name, nullptr))
            variable->type_definition = &definition;
    }
}

void ProgramBuilder::VariableResolution::resolve(ResolvedVariable &variable,
                                                 const StandardVariable &definition,
                                                 const char *unqualified)
{
    variable.definition = &definition;
    // The qualifier ends two characters before the unqualified name, which leaves out the
    // separator.
    if (unqualified != definition.name)
        variable.qualifier.assign(definition.name, unqualified - 2);
    const char *space = nullptr;
    const int match = name_match(unqualified, variable.resolved_name.c_str(), &space);
    if (match == 2) {
        // At most three characters are taken, the length of the placeholder, and fewer if the name
        // ends sooner.
        replace_space(variable, std::string(space, strnlen(space, 3)));
    } else if (match == 3) {
        // A subscripted uniform takes its declared size as subscript: with the type
        // "vec4[MAX_LIGHTS]" the text after the bracket is "MAX_LIGHTS]", and dropping its last
        // character leaves "MAX_LIGHTS" for uniform_array_size.
        const char *size = std::strrchr(definition.type, '[');
        if (variable.array_subscript.empty())
            variable.whole_array = true;
        else if (definition.scope == UNIFORM && size && size[1])
            variable.array_subscript.assign(size + 1, std::strlen(size + 1) - 1);
    }
    resolved_.push_front(&variable);
}

void ProgramBuilder::VariableResolution::add_references(ResolvedVariable &variable,
                                                        const char *expression)
{
    unsigned start = 0;
    unsigned length = 0;
    // parse_identifier moves start and length on by itself. Each occurrence adds a link, so "a *
    // a" puts this variable into the referenced_by of a twice, and decide_inlining counts two
    // uses.
    while (parse_identifier(expression, start, length)) {
        ResolvedVariable &reference = find_or_add_record(std::string(expression + start, length));
        variable.references.push_back(&reference);
        reference.referenced_by.push_back(&variable);
        if (reference.fuzzy && !variable.space.empty())
            replace_space(reference, variable.space);
    }
}

ProgramBuilder::ResolvedVariable &
ProgramBuilder::VariableResolution::find_or_add_record(const std::string &name)
{
    // Placeholder records are never shared, because two uses of one placeholder name may end up in
    // different spaces. Once filled, such records can have equal names, which process then merges.
    for (ResolvedVariable &record : records_) {
        if (!record.fuzzy && !record.merged && record.resolved_name == name)
            return record;
    }
    // A list keeps its elements in place as it grows, so the pointers held by other records and
    // the loop in process stay valid.
    return records_.emplace_back(name);
}

// Only records without a definition are merged, so from has no references of its own to move. It
// stays in the list, marked, because process is still walking over it.
void ProgramBuilder::VariableResolution::merge(ResolvedVariable &from, ResolvedVariable &into)
{
    for (ResolvedVariable *user : from.referenced_by) {
        // Replaces every link of this user at once; if the user is listed twice, the second pass
        // finds nothing left to change.
        std::replace(user->references.begin(), user->references.end(), &from, &into);
        if (from.fuzzy && !into.fuzzy && !into.space.empty())
            replace_space(*user, into.space);
    }
    into.referenced_by.insert(into.referenced_by.end(), from.referenced_by.begin(),
                              from.referenced_by.end());
    from.referenced_by.clear();
    from.merged = true;
}

// The space fills the placeholder of the variable, of every variable connected with it through
// users of a filled placeholder, and of their placeholder references. Each record is filled at
// most once, all with the same space, so the order of the walk does not matter.
void ProgramBuilder::VariableResolution::replace_space(ResolvedVariable &variable,
                                                       const std::string &space)
{
    std::vector<ResolvedVariable *> pending{&variable};
    // A worklist instead of recursion: users are added only when a record is filled, so the loop
    // ends even on circular definitions, which are not rejected until check_nesting.
    while (!pending.empty()) {
        ResolvedVariable *current = pending.back();
        pending.pop_back();
        if (current->fuzzy) {
            current->space = space;
            // With the space "eye", "normal_zzz" becomes "normal_eye".
            const std::size_t placeholder = current->resolved_name.find("zzz");
            if (placeholder != std::string::npos)
                current->resolved_name.replace(placeholder, 3, space);
            current->fuzzy = false;
            pending.insert(pending.end(), current->referenced_by.begin(),
                           current->referenced_by.end());
        }
        for (ResolvedVariable *reference : current->references) {
            if (reference->fuzzy)
                pending.push_back(reference);
        }
    }
}

// Expressions are expanded recursively, so definitions that refer to themselves would never
// end, and very deep chains of them would exhaust the stack.
void ProgramBuilder::VariableResolution::check_nesting() const
{
    // Each record's state by its place among the records sorted by address.
    std::vector<const ResolvedVariable *> records;
    for (const ResolvedVariable &record : records_)
        records.push_back(&record);
    // std::less orders any two pointers consistently, which the built-in < does not promise for
    // separate objects.
    std::sort(records.begin(), records.end(), std::less<const ResolvedVariable *>());
    auto index = [&records](const ResolvedVariable *record) {
        return std::lower_bound(records.begin(), records.end(), record,
                                std::less<const ResolvedVariable *>()) -
               records.begin();
    };
    enum State : unsigned char { NEW, ACTIVE, DONE };
    std::vector<State> states(records.size(), NEW);
    std::vector<unsigned> depths(records.size(), 0);
    struct Visit {
        const ResolvedVariable *variable;
        std::size_t next_reference;
    };
    // The depth-first walk keeps its own path, so that a chain too deep for the call stack can
    // still be reported.
    std::vector<Visit> path;
    // From the outputs, so that a cycle is named where they reach it.
    for (auto output = resolved_.rbegin(); output != resolved_.rend(); ++output) {
        if (states[index(*output)] != NEW)
            continue;
        path.push_back({*output, 0});
        states[index(*output)] = ACTIVE;
        while (!path.empty()) {
            // This reference is invalid once path grows, so after the push_back below the loop
            // starts again and fetches the new last element.
            Visit &visit = path.back();
            const auto &references = visit.variable->references;
            if (visit.next_reference < references.size()) {
                const ResolvedVariable *reference = references[visit.next_reference++];
                State &state = states[index(reference)];
                // An active record is still on the path, so it has been reached from itself; a
                // definition that names itself is caught here too.
                if (state == ACTIVE)
                    throw invalid_variable_definition(
                        format("circular definition of %s", reference->resolved_name));
                if (state == NEW) {
                    state = ACTIVE;
                    path.push_back({reference, 0});
                }
                continue;
            }
            // All references are done by now, so their depths are final. For a chain a, b, c the
            // depths are 2, 1 and 0; a chain of 256 references passes and one of 257 throws.
            unsigned depth = 0;
            for (const ResolvedVariable *reference : references)
                depth = std::max(depth, depths[index(reference)] + 1);
            if (depth > max_nesting)
                throw invalid_variable_definition(
                    format("definitions nested deeper than %d", max_nesting));
            depths[index(visit.variable)] = depth;
            states[index(visit.variable)] = DONE;
            path.pop_back();
        }
    }
}

// An array's size comes from a uniform's type, else from its first sized reference, else from
// its user; its references are then sized from it.
void ProgramBuilder::VariableResolution::settle_array_size(ResolvedVariable &variable,
                                                           const ResolvedVariable *user)
{
    if (variable.array_size || (!variable.whole_array && variable.array_subscript.empty()))
        return;
    // With a size to inherit the record is certain to end up sized, so the check below is needed
    // only without one. It stops shared references from being walked again and again while no new
    // size has turned up.
    const unsigned inherited = user ? user->array_size : 0;
    if (!inherited) {
        auto [settled, first] = settled_at_.try_emplace(&variable, sizes_found_);
        if (!first && settled->second == sizes_found_)
            return;
        settled->second = sizes_found_;
    }
    // "name[i]" becomes "name", while array_subscript still marks the array. erase throws for a
    // position past the end, so a name without a bracket has npos cut down to its size.
    if (!variable.array_subscript.empty())
        variable.resolved_name.erase(
            std::min(variable.resolved_name.find('['), variable.resolved_name.size()));
    if (variable.definition && variable.get_scope() == UNIFORM) {
        variable.array_size = uniform_array_size(variable.array_subscript);
        // per_light travels with the size: if max_lights is 8, a uniform sized by MAX_LIGHTS gets
        // 8 and true, and an array that takes its size from it gets both.
        variable.per_light = variable.array_subscript == "MAX_LIGHTS";
    }
    for (auto reference = variable.references.begin();
         !variable.array_size && reference != variable.references.end(); ++reference) {
        variable.array_size = (*reference)->array_size;
        variable.per_light = (*reference)->per_light;
    }
    if (!variable.array_size && inherited) {
        variable.array_size = inherited;
        variable.per_light = user->per_light;
    }
    // The new count makes settled_at_ out of date, so records that stayed unsized may be tried
    // again.
    if (variable.array_size)
        ++sizes_found_;
    for (ResolvedVariable *reference : variable.references) {
        if (!reference->array_subscript.empty() && !reference->array_size)
            settle_array_size(*reference, &variable);
    }
}

// Accepts the two named limits and plain numbers, so "4" gives 4; other text throws, and so does a
// size of 0, whether written out or taken from the features.
unsigned ProgramBuilder::VariableResolution::uniform_array_size(const std::string &subscript) const
{
    unsigned size = 0;
    if (subscript == "MAX_LIGHTS")
        size = builder_->features_.max_lights;
    else if (subscript == "MAX_CLIP_PLANES")
        size = builder_->features_.max_clip_planes;
    else if (isdigit(subscript))
        size = lexical_cast<unsigned>(subscript);
    else
        throw invalid_variable_definition("invalid array size");
    // An array of no elements is no GLSL.
    if (!size)
        throw invalid_variable_definition("invalid array size");
    return size;
}

void ProgramBuilder::VariableResolution::decide_inlining()
{
    const bool legacy = builder_->evaluate_flags("g");
    for (ResolvedVariable *variable : resolved_) {
        const StandardVariable &definition = *variable->definition;
        const unsigned size = variable->array_size;
        // These are never inlined: variables without an expression, types and functions, whole
        // arrays of more than one element, expressions starting with "gl_" unless legacy holds,
        // and outputs, which have no users.
        if (!definition.expression || definition.scope == TYPE || definition.scope == FUNCTION ||
            (variable->whole_array && size > 1) ||
            (!legacy && !std::strncmp(definition.expression, "gl_", 3)) ||
            variable->referenced_by.empty())
            continue;
        // Done even without optimize_, since one name merely takes the place of another and
        // nothing is computed twice.
        if (is_alias(definition.expression)) {
            variable->inlined = true;
            continue;
        }
        if (!builder_->optimize_)
            continue;

        // Holds only if every user is in the same scope and has the same size, so that element i
        // of the user needs just element i of this array.
        bool loop_merged = size > 1 && !variable->whole_array;
        for (const ResolvedVariable *user : variable->referenced_by) {
            if (user->get_scope() != definition.scope || user->array_size != size)
                loop_merged = false;
        }
        variable->loop_merged = loop_merged;
        // A use in a loop that does not compute this array counts once per element.
        unsigned uses = 0;
        // A scalar read once by an array of 8 counts 8 uses and one read once by another scalar
        // counts 1. A loop-merged array read by one array of its size also counts 1.
        for (const ResolvedVariable *user : variable->referenced_by)
            uses += !loop_merged && user->array_size > 0 ? user->array_size : 1;
        // Several uses still allow inlining if they are all in other scopes, because then nothing
        // in its own scope reads the value.
        if (uses == 1 || !has_user_of_scope(*variable, definition.scope)) {
            variable->inlined = true;
            variable->complex = is_complex(definition.expression);
        }
    }
}

unsigned ProgramBuilder::VariableResolution::interface_flags(const ResolvedVariable &variable,
                                                             VariableScope stage)
{
    const VariableScope scope = variable.get_scope();
    // This and the comparisons below rely on the order of the enum's values, with the stages in
    // pipeline order after UNIFORM.
    if (scope <= UNIFORM)
        return 0;
    // Without users it is a shader output: 2 and 4 together in its own stage, and nothing
    // elsewhere.
    if (variable.referenced_by.empty())
        return scope == stage ? 6 : 0;
    if (scope >= stage) {
        bool used_later = std::any_of(
            variable.referenced_by.begin(), variable.referenced_by.end(),
            [stage](const ResolvedVariable *user) { return user->get_scope() > stage; });
        return scope == stage && used_later ? 2 : 0;
    }
    // The value comes from before this stage. A use here needs it as input, 1; a use further on
    // needs it passed through, as input and output, 3.
    unsigned flags = 0;
    for (const ResolvedVariable *user : variable.referenced_by) {
        if (user->get_scope() > stage)
            flags |= 3;
        else if (user->get_scope() == stage)
            flags |= 1;
    }
    // An inlined attribute is written where it is used.
    if (scope == ATTRIBUTE && stage == VERTEX && variable.inlined)
        flags &= ~1u;
    // An inlined attribute that a later stage reads thus goes from 3 to 2, and one read only in
    // the vertex stage from 1 to 0.
    return flags;
}

} // namespace Qor::GL
