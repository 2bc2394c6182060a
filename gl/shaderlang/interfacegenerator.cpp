/*
 * Walks a stage and turns shorthand about its inputs and outputs into plain declarations and
 * assignments. The visit methods register the declarations they meet in in_variables and
 * out_variables, while generate_interface parks new ones in pending_declarations until the walk is
 * back at the top level and can insert them before the statement that needed them. Replacement
 * statements go through insert_nodes and land where the old statement stood. The previous stage
 * must be generated first, because its out_variables are where undeclared names are looked up.
 */
#include "gl/shaderlang/interfacegenerator.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/passthrough.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <algorithm>
#include <vector>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

VariableReference *reference_to(const std::string &name)
{
    auto *reference = new VariableReference;
    reference->name = name;
    return reference;
}

// Clones the index, so one passthrough subscript can serve several expressions: reference uv and
// index i give uv[i].
Expression *subscripted(Expression *array, const NodePtr<Expression> &index)
{
    auto *element = new BinaryExpression;
    element->left = array;
    element->oper = "[";
    element->right = index.clone();
    element->after = "]";
    return element;
}

} // namespace

std::string ProgramCompiler::InterfaceGenerator::get_out_prefix(StageType type)
{
    switch (type) {
    case VERTEX:
        return "_vs_out_";
    case GEOMETRY:
        return "_gs_out_";
    default:
        return {};
    }
}

void ProgramCompiler::InterfaceGenerator::apply(Stage &target)
{
    in_prefix = target.previous ? get_out_prefix(target.previous->type) : std::string();
    out_prefix = get_out_prefix(target.type);
    Visitor::apply(target);
}

// Swaps the previous stage's prefix instead of stacking a second one: in a geometry stage after a
// vertex stage, both _vs_out_uv and uv become _gs_out_uv.
std::string ProgramCompiler::InterfaceGenerator::change_prefix(const std::string &name,
                                                               const std::string &prefix) const
{
    if (!in_prefix.empty() && name.rfind(in_prefix, 0) == 0)
        return prefix + name.substr(in_prefix.size());
    return prefix + name;
}

// Returns false and queues nothing when the name is already declared in that direction or pending
// in either, so callers can ask again at each reference.
bool ProgramCompiler::InterfaceGenerator::generate_interface(VariableDeclaration &model,
                                                             const std::string &interface,
                                                             const std::string &name)
{
    auto &declared = interface == "in" ? stage->in_variables : stage->out_variables;
    if (declared.count(name) || pending_declarations.count(name))
        return false;

    NodePtr<VariableDeclaration> variable(new VariableDeclaration);
    variable->sampling = model.sampling;
    variable->interface = interface;
    variable->type = model.type;
    variable->type_declaration = model.type_declaration;
    variable->name = name;
    // A geometry stage reads one value per vertex, so a vertex output "vec2 uv" becomes an input
    // array, and an output modelled on that input is no array again. A model that is an output
    // array takes the else branch and keeps its size.
    if (stage->type == GEOMETRY && !(model.array && model.interface != "in")) {
        variable->array = interface == "in";
        if (variable->array)
            variable->array_size = model.array_size.clone();
    } else {
        variable->array = model.array;
        variable->array_size = model.array_size.clone();
    }
    // Links one way only; visit_input adds the link back from the model once this declaration is
    // inserted and visited.
    if (interface == "in")
        variable->linked_declaration = &model;
    pending_declarations[name] = variable;
    return true;
}

ExpressionStatement &ProgramCompiler::InterfaceGenerator::insert_assignment(const std::string &name,
                                                                           Expression *expression)
{
    auto *assignment = new Assignment;
    assignment->left = reference_to(name);
    assignment->oper = "=";
    assignment->right = expression;
    auto *statement = new ExpressionStatement;
    statement->expression = assignment;
    insert_nodes.emplace_back(statement);
    // The expression may name variables of the previous stage that have no input yet, as a local
    // output's initializer can; this visit generates them.
    statement->visit(*this);
    return *statement;
}

void ProgramCompiler::InterfaceGenerator::visit(Block &block)
{
    ++scope_level;
    // Restores the level in a destructor, so that an exception from a nested visit cannot leave it
    // raised.
    struct Leave {
        int &level;
        ~Leave() { --level; }
    } leave{scope_level};

    for (auto statement = block.body.begin(); statement != block.body.end();) {
        (*statement)->visit(*this);
        if (scope_level == 1) {
            // Moved out first, as visiting a declaration may queue others during the loop. The map
            // hands out names in sorted order, which puts _vs_out_uv before depth in the printed
            // stage.
            auto pending = std::move(pending_declarations);
            pending_declarations.clear();
            for (auto &[name, variable] : pending) {
                block.body.insert(statement, variable);
                variable->visit(*this);
            }
        }
        flush_remove_or_insert(block, statement);
    }
}

void ProgramCompiler::InterfaceGenerator::visit(VariableDeclaration &variable)
{
    if (variable.interface == "out")
        visit_output(variable);
    else if (variable.interface == "in")
        visit_input(variable);
    else
        TraversingVisitor::visit(variable);
}

// Inside a function, "out float depth = position.z;" leaves "out float depth;" at the top level
// and "depth = position.z;" in its place. Without an initializer the local statement just
// disappears.
void ProgramCompiler::InterfaceGenerator::visit_output(VariableDeclaration &variable)
{
    if (scope_level == 1) {
        stage->out_variables[variable.name] = &variable;
        TraversingVisitor::visit(variable);
        return;
    }
    // A local output whose top-level declaration exists already still becomes an assignment:
    // "out" is not allowed inside a function.
    generate_interface(variable, "out", change_prefix(variable.name, ""));
    remove_node = true;
    if (variable.init_expression) {
        ExpressionStatement &assignment =
            insert_assignment(variable.name, variable.init_expression.clone().release());
        assignment.source = variable.source;
        assignment.line = variable.line;
    }
}

void ProgramCompiler::InterfaceGenerator::visit_input(VariableDeclaration &variable)
{
    stage->in_variables[variable.name] = &variable;
    if (variable.layout) {
        auto &qualifiers = variable.layout->qualifiers;
        auto instance = std::find_if(qualifiers.begin(), qualifiers.end(),
                                     [](const Layout::Qualifier &q) { return q.identifier == "instance"; });
        if (instance != qualifiers.end()) {
            qualifiers.erase(instance);
            stage->instance_inputs.push_back(variable.name);
        }
    }
    // A generated input already knows its source; a written one is matched by exact name. The
    // passthrough visit relies on these links to see which outputs are already read.
    if (variable.linked_declaration) {
        variable.linked_declaration->linked_declaration = &variable;
    } else if (stage->previous) {
        auto output = stage->previous->out_variables.find(variable.name);
        if (output != stage->previous->out_variables.end()) {
            variable.linked_declaration = output->second;
            output->second->linked_declaration = &variable;
        }
    }
    TraversingVisitor::visit(variable);
}

// Tries the name as written, then with the previous stage's prefix, so uv finds _vs_out_uv and is
// renamed to it. A pending name is left alone, since it may be a local output of this stage. A
// name without a match stays unchanged.
void ProgramCompiler::InterfaceGenerator::visit(VariableReference &reference)
{
    if (reference.declaration || !stage->previous || pending_declarations.count(reference.name))
        return;
    auto &outputs = stage->previous->out_variables;
    auto output = outputs.find(reference.name);
    if (output == outputs.end())
        output = outputs.find(in_prefix + reference.name);
    if (output == outputs.end())
        return;
    VariableDeclaration &feeding = *output->second;
    generate_interface(feeding, "in", feeding.name);
    reference.name = feeding.name;
}

void ProgramCompiler::InterfaceGenerator::visit(Passthrough &passthrough)
{
    // Collected before anything is generated, because generate_interface adds outputs to
    // pending_declarations, which would then be picked up as well.
    std::vector<VariableDeclaration *> inputs;
    for (auto &[name, variable] : stage->in_variables)
        inputs.push_back(variable);
    for (auto &[name, variable] : pending_declarations) {
        if (variable->interface == "in")
            inputs.push_back(variable.get());
    }

    if (stage->previous) {
        for (auto &entry : stage->previous->out_variables) {
            VariableDeclaration *output = entry.second;
            bool linked = std::any_of(inputs.begin(), inputs.end(), [&](VariableDeclaration *input) {
                return input->linked_declaration == output;
            });
            if (!linked && generate_interface(*output, "in", output->name))
                inputs.push_back(output);
        }
    }

    if (stage->type == GEOMETRY) {
        auto *position = new MemberAccess;
        position->left = subscripted(reference_to("gl_in"), passthrough.subscript);
        position->member = "gl_Position";
        insert_assignment("gl_Position", position);
    }

    for (VariableDeclaration *input : inputs) {
        std::string output_name = change_prefix(input->name, out_prefix);
        generate_interface(*input, "out", output_name);
        Expression *value = reference_to(input->name);
        if (passthrough.subscript)
            value = subscripted(value, passthrough.subscript);
        insert_assignment(output_name, value);
    }
    remove_node = true;
}

} // namespace Qor::GL
