#ifndef QOR_GL_SHADERLANG_VARIABLERESOLUTION_H_
#define QOR_GL_SHADERLANG_VARIABLERESOLUTION_H_

#include "gl/shaderlang/programbuilder.h"

#include <list>
#include <map>
#include <string>

namespace Qor::GL {

// The variables that the outputs of a builder's features need, each with its definition, its
// array size and whether it is written inline.
//
// Every name referenced in an expression gets a record; the table's rows and the custom
// definitions are walked in order, and each defines the records of its name that are still
// unresolved. A record whose name holds the placeholder "zzz" takes the space of the first
// concrete name it meets, which then spreads to every placeholder connected with it.
class ProgramBuilder::VariableResolution {
public:
    explicit VariableResolution(const ProgramBuilder &builder);
    VariableResolution(const VariableResolution &) = delete;
    VariableResolution &operator=(const VariableResolution &) = delete;
    VariableResolution(VariableResolution &&) = default;

    // Every record, resolved or not, in the order of discovery: the outputs first.
    const std::list<ResolvedVariable> &get_records() const { return records_; }
    // The resolved records, the most recently resolved first, so that each stands after the
    // variables its expression uses.
    const std::list<ResolvedVariable *> &get_resolved() const { return resolved_; }

    // Bits: 1 an input of the stage, 2 an output of the stage, 4 computed there without users
    // (a shader output).
    static unsigned interface_flags(const ResolvedVariable &variable, VariableScope stage);

    // How deep definitions may refer to one another.
    static constexpr unsigned max_nesting = 256;

private:
    void walk_definitions();
    void process(const StandardVariable &definition);
    void process_type(const StandardVariable &definition);
    void resolve(ResolvedVariable &variable, const StandardVariable &definition,
                 const char *unqualified);
    void add_references(ResolvedVariable &variable, const char *expression);
    ResolvedVariable &find_or_add_record(const std::string &name);
    void merge(ResolvedVariable &from, ResolvedVariable &into);
    void replace_space(ResolvedVariable &variable, const std::string &space);
    void check_nesting() const;
    // user: the array whose size an unsized one takes, null for none.
    void settle_array_size(ResolvedVariable &variable, const ResolvedVariable *user);
    unsigned uniform_array_size(const std::string &subscript) const;
    void decide_inlining();

    const ProgramBuilder *builder_;
    std::list<ResolvedVariable> records_;
    std::list<ResolvedVariable *> resolved_;
    // Sizes found so far, and the count at which each unsized record was last settled: settling
    // it again changes nothing until another size is found.
    unsigned sizes_found_ = 0;
    std::map<const ResolvedVariable *, unsigned> settled_at_;
};

} // namespace Qor::GL

#endif
