/*
 * Runs the variable and function resolvers over short shader sources and checks what the uses were
 * bound to. Except where only the built-ins are inspected, a test parses its source, applies one
 * pass to a stage and then looks up the nodes: declarations by position at the top level, uses by
 * gathering them from the whole stage. Node addresses are compared because a shadowed variable, or
 * a prototype and its definition, share one name.
 */
#include "gl/shaderlang/variableresolver.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/functionresolver.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/nodegatherer.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class NameResolutionTest : public PassTest {
protected:
    // The tests index the result, so they rely on nodes coming back in source order.
    template <typename T>
    std::vector<T *> gather(Stage &target)
    {
        ProgramCompiler::NodeGatherer<T> gatherer;
        gatherer.apply(target);
        return gatherer.nodes;
    }

    // index counts the stage's top-level nodes from 0 and must stay below their number, as
    // std::next does not check it. A node of another type makes the reference cast throw
    // std::bad_cast, which fails the test.
    template <typename T>
    T &statement(Stage &target, unsigned index)
    {
        return dynamic_cast<T &>(**std::next(target.content.body.begin(), index));
    }
};

TEST_F(NameResolutionTest, LocalHidesGlobalInItsBlockOnly)
{
    parse("float x;\n"
          "void f()\n"
          "{\n"
          "  x;\n"
          "  if(true) { float x; x; }\n"
          "  x;\n"
          "}\n");
    Stage &shared = stage(SHARED);
    ProgramCompiler::VariableResolver().apply(shared);
    auto &global = statement<VariableDeclaration>(shared, 0);
    // Declarations are not gathered, so the three references are the x before the if, the one
    // inside it and the one after it.
    auto references = gather<VariableReference>(shared);
    ASSERT_EQ(references.size(), 3u);
    EXPECT_EQ(references[0]->declaration, &global);
    EXPECT_NE(references[1]->declaration, &global);
    EXPECT_EQ(references[1]->declaration->name, "x");
    EXPECT_EQ(references[2]->declaration, &global);
}

TEST_F(NameResolutionTest, InterfaceBlockMembersAreVisibleByPlainName)
{
    parse("uniform Plain { vec4 color; };\n"
          "uniform Named { float scale; } named;\n"
          "void f() { color; scale; }\n");
    Stage &shared = stage(SHARED);
    ProgramCompiler::VariableResolver().apply(shared);
    auto &plain = statement<InterfaceBlock>(shared, 0);
    auto &named = statement<InterfaceBlock>(shared, 1);
    auto references = gather<VariableReference>(shared);
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0]->declaration, plain.members.variables.at("color"));
    // An instance name does not hide the members: scale binds without the prefix named.
    EXPECT_EQ(references[1]->declaration, named.members.variables.at("scale"));
    // The member carries the storage qualifier of its block.
    EXPECT_EQ(references[1]->declaration->interface, "uniform");
}

TEST_F(NameResolutionTest, BuiltinsAreTheOutermostScopeOfTheirStages)
{
    parse("#pragma QOR stage(vertex)\n"
          "void main() { gl_Position = vec4(0.0); }\n"
          "#pragma QOR stage(fragment)\n"
          "void main() { gl_Position; }\n");
    ProgramCompiler::VariableResolver().apply(stage(VERTEX));
    ProgramCompiler::VariableResolver().apply(stage(FRAGMENT));
    auto vertex_use = gather<VariableReference>(stage(VERTEX));
    auto fragment_use = gather<VariableReference>(stage(FRAGMENT));
    ASSERT_NE(vertex_use[0]->declaration, nullptr);
    EXPECT_EQ(vertex_use[0]->declaration,
              ProgramCompiler::get_builtins(VERTEX)->content.variables.at("gl_Position"));
    EXPECT_EQ(vertex_use[0]->declaration->interface, "out");
    // The fragment stage has no built-in declarations, so the same name stays unbound here.
    EXPECT_EQ(fragment_use[0]->declaration, nullptr);
}

TEST_F(NameResolutionTest, BuiltinsModule)
{
    // An edit that changes the length of the built-in source text has to update this number.
    EXPECT_EQ(std::strlen(ProgramCompiler::builtins_text), 268u);
    EXPECT_EQ(ProgramCompiler::get_builtins(FRAGMENT), nullptr);
    Stage *geometry = ProgramCompiler::get_builtins(GEOMETRY);
    ASSERT_NE(geometry, nullptr);
    for (auto &[name, variable] : geometry->content.variables)
        EXPECT_EQ(variable->linked_declaration, variable) << name;
    EXPECT_EQ(geometry->content.variables.at("gl_Position")->interface, "out");
    EXPECT_EQ(geometry->content.body.front()->source, 0);
}

TEST_F(NameResolutionTest, AssignmentTargetsThroughStructArrays)
{
    parse("struct Light { vec3 direction; float power; };\n"
          "Light lights[4];\n"
          "void f()\n"
          "{\n"
          "  int i = 0;\n"
          "  lights[i].power = 1.0;\n"
          "  lights[i].power = lights[0].power*2.0;\n"
          "  i += 1;\n"
          "}\n");
    Stage &shared = stage(SHARED);
    ProgramCompiler::VariableResolver().apply(shared);
    auto &light = statement<StructDeclaration>(shared, 0);
    auto &lights = statement<VariableDeclaration>(shared, 1);
    EXPECT_EQ(lights.type_declaration, &light);

    auto assignments = gather<Assignment>(shared);
    // The initializer of i belongs to its declaration and does not count as an assignment.
    ASSERT_EQ(assignments.size(), 3u);
    // The target is the variable at the root of lights[i].power, neither the member nor the index
    // i.
    EXPECT_EQ(assignments[0]->target_declaration, &lights);
    EXPECT_FALSE(assignments[0]->self_referencing);
    // Reading lights[0] counts as reading the target although the element may differ: variables
    // are compared, not elements.
    EXPECT_TRUE(assignments[1]->self_referencing);
    EXPECT_EQ(assignments[2]->target_declaration->name, "i");
    // A compound assignment reads its target, so no i is needed on the right.
    EXPECT_TRUE(assignments[2]->self_referencing);

    auto &power = dynamic_cast<MemberAccess &>(*assignments[0]->left);
    EXPECT_EQ(power.declaration, light.members.variables.at("power"));
}

TEST_F(NameResolutionTest, CallsBindToDeclarationsSeenBefore)
{
    parse("float early() { return late(); }\n"
          "float late();\n"
          "float middle() { return late(); }\n"
          "float late() { return 1.0; }\n"
          "float after() { return late() + vec2(0.0).x; }\n");
    Stage &shared = stage(SHARED);
    ProgramCompiler::FunctionResolver().apply(shared);
    auto &prototype = statement<FunctionDeclaration>(shared, 1);
    auto &definition = statement<FunctionDeclaration>(shared, 3);
    EXPECT_EQ(prototype.definition, &definition);

    auto calls = gather<FunctionCall>(shared);
    ASSERT_EQ(calls.size(), 4u);
    // Binding follows what has been declared so far: nothing precedes the call in early, the
    // prototype precedes the one in middle, and in after the definition has taken over. The fourth
    // call is the constructor vec2(0.0), which has no declaration to bind to.
    EXPECT_EQ(calls[0]->declaration, nullptr);
    EXPECT_EQ(calls[1]->declaration, &prototype);
    EXPECT_EQ(calls[2]->declaration, &definition);
    EXPECT_EQ(calls[3]->declaration, nullptr);
}

} // namespace
} // namespace Qor::GL
