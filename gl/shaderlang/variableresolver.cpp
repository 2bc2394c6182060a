/*
 * Binds the names in a shader stage's syntax tree to their declarations in one walk. A stack of
 * blocks, innermost last, forms the scopes: declarations enter their names as the walk reaches
 * them, and references search from the innermost block outwards. The member type carries the
 * struct type of the expression just visited to the member access around it, while record_target
 * and assignment_target tie an assignment to the references beneath it, so the order of visits
 * matters.
 */
#include "gl/shaderlang/variableresolver.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::VariableResolver::apply(Stage &target)
{
    // Built-in declarations go below the shader's own blocks, so they are searched last and a
    // declaration of the same name hides them.
    Stage *builtins = get_builtins(target.type);
    if (builtins)
        blocks.push_back(&builtins->content);
    struct PopBuiltins {
        std::vector<Block *> &blocks;
        bool pushed;
        ~PopBuiltins()
        {
            if (pushed)
                blocks.pop_back();
        }
    } pop{blocks, builtins != nullptr};
    Visitor::apply(target);
}

void ProgramCompiler::VariableResolver::visit(Block &block)
{
    blocks.push_back(&block);
    // Names left from an earlier walk would be found ahead of their declarations.
    block.variables.clear();
    TraversingVisitor::visit(block);
    blocks.pop_back();
}

// Parameters belong to the body's scope: they hide globals only there.
void ProgramCompiler::VariableResolver::visit(FunctionDeclaration &function)
{
    blocks.push_back(&function.body);
    function.body.variables.clear();
    for (const auto &parameter : function.parameters)
        visit(*parameter);
    // The base traversal is called directly, since visit(Block) would clear the map and lose the
    // parameters just entered.
    TraversingVisitor::visit(function.body);
    blocks.pop_back();
}

void ProgramCompiler::VariableResolver::visit(VariableReference &reference)
{
    reference.declaration = nullptr;
    type = nullptr;
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        auto entry = (*block)->variables.find(reference.name);
        if (entry != (*block)->variables.end()) {
            reference.declaration = entry->second;
            type = entry->second->type_declaration;
            break;
        }
    }

    // The first variable met on the left becomes the target: for s.x = s.y it is s as a whole, and
    // the s on the right then marks the assignment as self-referencing.
    if (record_target) {
        if (!assignment_target) {
            assignment_target = reference.declaration;
        } else {
            // The left side names more than one variable.
            record_target = false;
            assignment_target = nullptr;
        }
    } else if (reference.declaration && reference.declaration == assignment_target) {
        self_referencing = true;
    }
}

void ProgramCompiler::VariableResolver::visit(MemberAccess &access)
{
    type = nullptr;
    // For a.b.c, visiting a.b leaves the struct type of b in type, and c is looked up there. If
    // the left side is no struct, as with a swizzle, the declaration stays null.
    access.left->visit(*this);
    access.declaration = nullptr;
    if (!type)
        return;
    auto &members = type->members.variables;
    auto entry = members.find(access.member);
    if (entry != members.end()) {
        access.declaration = entry->second;
        type = entry->second->type_declaration;
    } else {
        type = nullptr;
    }
}

void ProgramCompiler::VariableResolver::visit(BinaryExpression &binary)
{
    // The index is visited with recording off, so in a[i] = x the target is a and not i. The array
    // comes last, so that type is right for a member access such as a[i].b.
    if (binary.oper == "[") {
        bool recording = record_target;
        record_target = false;
        binary.right->visit(*this);
        record_target = recording;
        type = nullptr;
        binary.left->visit(*this);
    } else {
        TraversingVisitor::visit(binary);
        type = nullptr;
    }
}

void ProgramCompiler::VariableResolver::visit(Assignment &assignment)
{
    assignment_target = nullptr;
    bool recording = record_target;
    record_target = true;
    assignment.left->visit(*this);
    record_target = recording;
    self_referencing = false;
    // An assignment on the right side has its own target; keep this one's.
    VariableDeclaration *target = assignment_target;
    assignment.right->visit(*this);
    // A compound operator such as += reads its target even if the right side does not name it.
    assignment.self_referencing = self_referencing || assignment.oper != "=";
    assignment.target_declaration = target;
    assignment_target = target;
}

void ProgramCompiler::VariableResolver::visit(StructDeclaration &strct)
{
    TraversingVisitor::visit(strct);
    blocks.back()->types[strct.name] = &strct;
}

void ProgramCompiler::VariableResolver::visit(VariableDeclaration &variable)
{
    // The outermost declaration of the type name wins.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        auto entry = (*block)->types.find(variable.type);
        if (entry != (*block)->types.end())
            variable.type_declaration = entry->second;
    }

    if (!block_interface.empty() && variable.interface.empty())
        variable.interface = block_interface;

    // Runs before the name is entered, so in int x = x the initializer finds an outer x.
    TraversingVisitor::visit(variable);

    blocks.back()->variables[variable.name] = &variable;
    // GLSL lets the members of a block without an instance name be used directly, so the enclosing
    // block gets them too.
    if (in_interface_block && blocks.size() >= 2)
        blocks[blocks.size() - 2]->variables[variable.name] = &variable;
}

void ProgramCompiler::VariableResolver::visit(InterfaceBlock &iface)
{
    bool was_in_block = in_interface_block;
    // Restored at the end, so that declarations after the block do not take its qualifier.
    std::string previous_interface = block_interface;
    in_interface_block = true;
    block_interface = iface.interface;
    TraversingVisitor::visit(iface);
    in_interface_block = was_in_block;
    block_interface = previous_interface;
}

} // namespace Qor::GL
