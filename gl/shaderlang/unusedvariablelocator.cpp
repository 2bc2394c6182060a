/*
 * Finds variables without a reader, writes whose value is lost before a read, and structs and
 * blocks without a use. A first pass notes which outer variables each function reads, so that a
 * call can count as a read of them. The main walk then keeps a stack of scopes with, for each
 * variable, the writes still waiting for a reader: a read clears them, an overwrite moves them to
 * unused_nodes. Functions, branches and loops open scopes of their own, which are merged into the
 * enclosing one as they end.
 */
#include "gl/shaderlang/unusedvariablelocator.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/conditional.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/jump.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/return.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

using Declarations = std::set<VariableDeclaration *>;

// For each function definition, the variables declared outside it that it reads, also through
// the functions that it calls. Only a read can make a write before the call useful: a variable
// that a function only writes may still go with its writes.
class GlobalReadCollector : public TraversingVisitor {
public:
    using TraversingVisitor::visit;

    void visit(FunctionDeclaration &function) override
    {
        if (function.definition != &function)
            return;
        current = &function;
        declared.clear();
        TraversingVisitor::visit(function);
        current = nullptr;
    }

    void visit(VariableDeclaration &variable) override
    {
        if (current)
            declared.insert(&variable);
        TraversingVisitor::visit(variable);
    }

    void visit(VariableReference &reference) override
    {
        if (current && !writing && reference.declaration && !declared.count(reference.declaration))
            reads[current].insert(reference.declaration);
    }

    void visit(Assignment &assignment) override
    {
        bool outer = writing;
        // For a += b the target itself is read, so self_referencing leaves writing false and a is
        // collected; for a = b only b is.
        writing = !assignment.self_referencing;
        assignment.left->visit(*this);
        writing = outer;
        assignment.right->visit(*this);
    }

    // What selects the element written is read.
    void visit(BinaryExpression &binary) override
    {
        if (binary.oper != "[") {
            TraversingVisitor::visit(binary);
            return;
        }
        binary.left->visit(*this);
        bool outer = writing;
        writing = false;
        binary.right->visit(*this);
        writing = outer;
    }

    void visit(FunctionCall &call) override
    {
        if (current && call.declaration && call.declaration->definition)
            calls[current].insert(call.declaration->definition);
        TraversingVisitor::visit(call);
    }

    std::map<FunctionDeclaration *, Declarations> collect(Block &content)
    {
        content.visit(*this);
        // Reads spread from callee to caller until a whole round adds nothing, as a round may meet
        // a caller before its callee is complete: if main calls f, f calls h and h reads x, x
        // reaches f and then main. The sets only grow and are bounded by the stage's variables, so
        // the loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto &[caller, callees] : calls) {
                for (FunctionDeclaration *callee : callees) {
                    auto entry = reads.find(callee);
                    if (entry == reads.end() || callee == caller)
                        continue;
                    Declarations &own = reads[caller];
                    std::size_t before = own.size();
                    own.insert(entry->second.begin(), entry->second.end());
                    changed = changed || own.size() != before;
                }
            }
        }
        return reads;
    }

private:
    FunctionDeclaration *current = nullptr;
    // Walking the target of an assignment that does not read it.
    bool writing = false;
    Declarations declared;
    std::map<FunctionDeclaration *, Declarations> reads;
    std::map<FunctionDeclaration *, std::set<FunctionDeclaration *>> calls;
};

} // namespace

void ProgramCompiler::UnusedVariableLocator::apply(Stage &target)
{
    // Collected before the walk because a call can come before the definition that it runs, and it
    // needs the finished list of reads.
    global_reads = GlobalReadCollector().collect(target.content);
    scopes.assign(1, Scope());
    struct Restore {
        Stage *&current;
        Stage *previous;
        ~Restore() { current = previous; }
    } restore{stage, stage};
    stage = &target;
    target.content.visit(*this);

    // Globals are judged last, when the reads and writes of the functions have been merged into
    // the first scope. An unread one goes together with its pending writes; for one that is read,
    // the pending writes stay.
    for (auto &[variable, info] : scopes.front()) {
        // Members go with their struct or block, never one by one: a block keeps its layout.
        if (info.referenced || aggregates.count(variable) || must_stay(*variable))
            continue;
        unused_nodes.insert(variable);
        discard_assignments(info);
    }
    scopes.clear();
}

bool ProgramCompiler::UnusedVariableLocator::must_stay(const VariableDeclaration &variable) const
{
    // An output linked to the next stage feeds an input that is still there: removing an unread
    // input clears the link.
    bool output = variable.interface == "out";
    // Fragment outputs go to the framebuffer, and names starting with gl_ belong to the language,
    // so a lack of reads in this stage says nothing about them.
    return (output && (stage->type == FRAGMENT || variable.linked_declaration)) ||
           variable.name.rfind("gl_", 0) == 0;
}

ProgramCompiler::UnusedVariableLocator::VariableInfo &
ProgramCompiler::UnusedVariableLocator::entry(VariableDeclaration *variable)
{
    // Creates an empty record in the innermost scope if there is none, so one variable can have
    // records at several levels until close_scope merges them.
    return scopes.back()[variable];
}

void ProgramCompiler::UnusedVariableLocator::read(VariableDeclaration *variable)
{
    VariableInfo &info = entry(variable);
    // Clearing the list keeps the writes, as they have found a reader. Only this scope's list is
    // touched; those further out are cleared through referenced when the scope closes.
    info.assignments.clear();
    info.referenced = true;
}

void ProgramCompiler::UnusedVariableLocator::discard_assignments(VariableInfo &info)
{
    unused_nodes.insert(info.assignments.begin(), info.assignments.end());
    info.assignments.clear();
}

void ProgramCompiler::UnusedVariableLocator::record_assignment(VariableDeclaration *variable,
                                                               Node *node, bool keeps_earlier)
{
    VariableInfo &info = entry(variable);
    // With a = 1.0; a = 2.0; the second write finds the first still pending and marks it unused. A
    // write to a part, or one that reads its own target, passes keeps_earlier and leaves the first
    // pending.
    if (!keeps_earlier)
        discard_assignments(info);
    info.assignments.push_back(node);
    info.conditional = false;
}

void ProgramCompiler::UnusedVariableLocator::use_type(const std::string &name)
{
    auto found = structs.find(name);
    if (found != structs.end())
        unused_nodes.erase(found->second);
}

void ProgramCompiler::UnusedVariableLocator::visit(VariableReference &reference)
{
    auto member = aggregates.find(reference.declaration);
    if (member != aggregates.end())
        unused_nodes.erase(member->second);
    if (!reference.declaration) {
        // Members of a block with an instance name are reached through the instance.
        auto instance = block_instances.find(reference.name);
        if (instance != block_instances.end())
            unused_nodes.erase(instance->second);
        return;
    }
    // The plain target of a write is not read; visit(ExpressionStatement) records the write once
    // the whole statement is known.
    if (!assignment_target)
        read(reference.declaration);
}

void ProgramCompiler::UnusedVariableLocator::visit(MemberAccess &access)
{
    // A write to a member or component leaves the rest of the variable as it was.
    if (assignment_target)
        indirect_assignment = true;
    access.left->visit(*this);
}

void ProgramCompiler::UnusedVariableLocator::visit(BinaryExpression &binary)
{
    if (binary.oper != "[") {
        TraversingVisitor::visit(binary);
        return;
    }
    if (assignment_target)
        indirect_assignment = true;
    binary.left->visit(*this);
    bool target = assignment_target;
    assignment_target = false;
    binary.right->visit(*this);
    assignment_target = target;
}

void ProgramCompiler::UnusedVariableLocator::visit(Assignment &assignment)
{
    indirect_assignment = false;
    bool previous_target = assignment_target;
    assignment_target = !assignment.self_referencing;
    assignment.left->visit(*this);
    bool indirect = indirect_assignment;
    assignment_target = previous_target;

    bool outer_called = called_function;
    // Starting from false shows whether this value alone calls a user function. The outer answer
    // is joined in again afterwards, so that an enclosing value still learns of the call.
    called_function = false;
    assignment.right->visit(*this);
    bool calls = called_function;
    called_function = outer_called || calls;

    // Set after the value has been walked, so that in a = b = 1.0 the outer assignment has the
    // last word. The inner one is not the statement's expression and therefore marks b as read.
    last_assignment = &assignment;
    last_indirect = indirect;
    last_calls_function = calls;
    // Only a whole statement can be removed; a write anywhere else keeps its variable.
    if (&assignment != statement_expression && assignment.target_declaration)
        read(assignment.target_declaration);
}

void ProgramCompiler::UnusedVariableLocator::visit(FunctionCall &call)
{
    use_type(call.name);
    // Arguments are walked as reads, those for out parameters too, so a variable passed to a call
    // stays.
    TraversingVisitor::visit(call);
    if (!call.declaration)
        return;
    called_function = true;
    // The function may read what the caller wrote before the call.
    auto reads = global_reads.find(call.declaration->definition);
    if (reads != global_reads.end()) {
        for (VariableDeclaration *variable : reads->second)
            read(variable);
    }
}

void ProgramCompiler::UnusedVariableLocator::visit(ExpressionStatement &statement)
{
    last_assignment = nullptr;
    statement_expression = statement.expression.get();
    TraversingVisitor::visit(statement);
    statement_expression = nullptr;
    // In f(a = 1.0); the last assignment is not the whole statement and cannot be removed alone;
    // visit(Assignment) has already marked its target as read.
    if (!last_assignment || last_assignment != statement.expression.get() ||
        !last_assignment->target_declaration)
        return;
    VariableDeclaration *target = last_assignment->target_declaration;
    record_assignment(target, &statement, last_assignment->self_referencing || last_indirect);
    // The call must run even when nothing reads the value.
    if (last_calls_function)
        read(target);
}

void ProgramCompiler::UnusedVariableLocator::visit(StructDeclaration &strct)
{
    // Counts as unused until a variable, a return type or a constructor call names it, which works
    // because the declaration comes before its uses.
    unused_nodes.insert(&strct);
    structs[strct.name] = &strct;
    Node *outer = aggregate;
    aggregate = &strct;
    TraversingVisitor::visit(strct);
    aggregate = outer;
}

void ProgramCompiler::UnusedVariableLocator::visit(InterfaceBlock &iface)
{
    unused_nodes.insert(&iface);
    if (!iface.instance_name.empty())
        block_instances[iface.instance_name] = &iface;
    Node *outer = aggregate;
    aggregate = &iface;
    TraversingVisitor::visit(iface);
    aggregate = outer;
}

void ProgramCompiler::UnusedVariableLocator::visit(VariableDeclaration &variable)
{
    use_type(variable.type);
    if (variable.type_declaration)
        unused_nodes.erase(variable.type_declaration);

    if (aggregate) {
        aggregates[&variable] = aggregate;
        TraversingVisitor::visit(variable);
        return;
    }

    bool outer_called = called_function;
    called_function = false;
    TraversingVisitor::visit(variable);
    bool calls = called_function;
    called_function = outer_called || calls;

    entry(&variable).local = true;
    if (variable.init_expression) {
        // The pending node is the initializer, not the declaration: when float a = 1.0; is
        // overwritten before a read, float a; remains.
        record_assignment(&variable, variable.init_expression.get(), false);
        if (calls)
            read(&variable);
    }
}

void ProgramCompiler::UnusedVariableLocator::visit(FunctionDeclaration &function)
{
    use_type(function.return_type);
    std::size_t outer_function_scope = function_scope;
    Declarations outer_out_parameters = std::move(out_parameters);
    out_parameters.clear();
    for (const auto &parameter : function.parameters) {
        if (parameter->interface == "out" || parameter->interface == "inout")
            out_parameters.insert(parameter.get());
    }

    scopes.emplace_back();
    // Index 0 is the global scope, so a function_scope above 0 means that the walk is inside a
    // function; visit(Return) relies on this.
    function_scope = scopes.size() - 1;
    TraversingVisitor::visit(function);
    // A definition does not run where it stands, so its writes to globals must not replace writes
    // pending outside it.
    for (auto &[variable, info] : scopes.back())
        info.conditional = true;
    for (const auto &parameter : function.parameters) {
        VariableInfo &info = entry(parameter.get());
        // Parameters stay even when unread, because calls pass their arguments by position.
        info.referenced = true;
        // The caller reads what the function leaves in them.
        if (out_parameters.count(parameter.get()))
            info.assignments.clear();
    }
    close_scope();

    function_scope = outer_function_scope;
    out_parameters = std::move(outer_out_parameters);
}

void ProgramCompiler::UnusedVariableLocator::visit(Conditional &conditional)
{
    conditional.condition->visit(*this);
    scopes.emplace_back();
    conditional.body.visit(*this);
    Scope body = std::move(scopes.back());
    scopes.back().clear();
    conditional.else_body.visit(*this);

    Scope &joined = scopes.back();
    // A write in one branch only may not take place, and without an else that holds for each write
    // in the body. Where both branches set b anew without reading it, conditional stays false and
    // close_scope marks the pending write before the branches as unused.
    for (auto &[variable, info] : joined) {
        if (!body.count(variable))
            info.conditional = true;
    }
    for (auto &[variable, info] : body) {
        auto other = joined.find(variable);
        if (other == joined.end()) {
            info.conditional = true;
            joined.emplace(variable, std::move(info));
            continue;
        }
        VariableInfo &both = other->second;
        both.assignments.insert(both.assignments.end(), info.assignments.begin(),
                                info.assignments.end());
        both.conditional = both.conditional || info.conditional;
        // A read in either branch may see what came before the conditional.
        both.referenced = both.referenced || info.referenced;
    }
    close_scope();
}

void ProgramCompiler::UnusedVariableLocator::visit(Iteration &iteration)
{
    scopes.emplace_back();
    loop_scopes.push_back(scopes.size() - 1);
    TraversingVisitor::visit(iteration);
    loop_scopes.pop_back();
    for (auto &[variable, info] : scopes.back()) {
        // What the body reads may come from the previous pass through it.
        if (!info.local && info.referenced)
            info.assignments.clear();
        // The body may run no time at all.
        info.conditional = true;
    }
    close_scope();
}

void ProgramCompiler::UnusedVariableLocator::visit(Return &ret)
{
    TraversingVisitor::visit(ret);
    if (function_scope > 0)
        keep_observable_writes(function_scope, true);
}

void ProgramCompiler::UnusedVariableLocator::visit(Jump &jump)
{
    if (!loop_scopes.empty() && (jump.keyword == "break" || jump.keyword == "continue"))
        keep_observable_writes(loop_scopes.back(), false);
}

void ProgramCompiler::UnusedVariableLocator::keep_observable_writes(std::size_t boundary,
                                                                    bool leaving_function)
{
    Declarations written;
    Declarations local;
    // Both sets are filled before the verdict, since a variable can be declared at one level and
    // written deeper: a loop body's local that is written inside an if before a break is
    // recognised as local and not kept by the jump. For the variables that are kept, read() marks
    // the innermost scope, and the lists further out are cleared as the scopes close.
    for (std::size_t level = boundary; level < scopes.size(); ++level) {
        for (auto &[variable, info] : scopes[level]) {
            if (!info.assignments.empty())
                written.insert(variable);
            if (info.local)
                local.insert(variable);
        }
    }
    for (VariableDeclaration *variable : written) {
        if (!local.count(variable) || (leaving_function && out_parameters.count(variable)))
            read(variable);
    }
}

void ProgramCompiler::UnusedVariableLocator::close_scope()
{
    Scope inner = std::move(scopes.back());
    scopes.pop_back();
    Scope &outer = scopes.back();
    for (auto &[variable, info] : inner) {
        // Past the end of its scope a local has no more readers, so its pending writes go even
        // when earlier ones were read: in a = level; b = a; a = 2.0; the last write is marked.
        if (info.local) {
            if (!info.referenced)
                unused_nodes.insert(variable);
            discard_assignments(info);
            continue;
        }
        auto found = outer.find(variable);
        if (found == outer.end()) {
            outer.emplace(variable, std::move(info));
            continue;
        }
        VariableInfo &enclosing = found->second;
        // The inner scope read the variable and may have seen the enclosing writes, so these stay;
        // the inner writes are added below as still pending.
        if (info.referenced)
            enclosing.assignments.clear();
        else if (!info.conditional && !info.assignments.empty())
            discard_assignments(enclosing);
        enclosing.conditional = info.conditional;
        enclosing.referenced = enclosing.referenced || info.referenced;
        enclosing.assignments.insert(enclosing.assignments.end(), info.assignments.begin(),
                                     info.assignments.end());
    }
}

} // namespace Qor::GL
