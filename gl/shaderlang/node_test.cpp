/*
 * Pins down what copying means in the shader syntax tree. Most tests parse a short text, clone a
 * node or copy a container, then compare dumps to see equal content and addresses to see separate
 * nodes. Children are cloned, while links such as declarations, name tables and the previous stage
 * keep pointing where they did; the exception is a function that is its own definition. Sharing a
 * statement by appending its reference is covered too, as are node defaults and the ordering of
 * versions.
 */
#include "gl/shaderlang/node.h"

#include "gl/shaderlang/programparser.h"
#include "gl/shaderlang/traversingvisitor.h"
#include "gl/shaderlang/treedump.h"

#include <gtest/gtest.h>

namespace Qor::GL::ProgramSyntax {
namespace {

class NodeTest : public testing::Test {
protected:
    // The first global declaration of the text.
    template <typename T>
    T &parse_first(const std::string &text)
    {
        // The text needs at least one global declaration, as front() is taken unchecked. If the
        // first one is not a T, the cast throws std::bad_cast and the test fails.
        Module *module = parser_.parse(text, "test.glsl", 1);
        return dynamic_cast<T &>(*module->shared.content.body.front());
    }

    ProgramParser parser_;
};

TEST_F(NodeTest, NewNodesHaveTheirDefaults)
{
    Return statement;
    EXPECT_EQ(statement.source, 0);
    EXPECT_EQ(statement.line, 1u);
    EXPECT_TRUE(UnaryExpression().prefix);
    EXPECT_FALSE(Block().use_braces);
    EXPECT_TRUE(StructDeclaration().members.use_braces);
    EXPECT_TRUE(InterfaceBlock().members.use_braces);
    EXPECT_EQ(FunctionDeclaration().definition, nullptr);
    EXPECT_FALSE(VariableDeclaration().layout);
}

TEST_F(NodeTest, CloneCopiesEveryChild)
{
    // The text mixes branches, a loop, a call, a swizzle, an index, a unary minus and a compound
    // assignment, so that a child forgotten by some clone() shows up in the dump.
    auto &function = parse_first<FunctionDeclaration>(
        "float f(float a) { if (a > 0.0) { return -a.x[1] + g(a); } else discard; "
        "for (int i = 0; i < 2; i++) a *= 2.0; }");
    // Values other than the defaults 0 and 1, so a copy that lost its position would be noticed.
    function.source = 4;
    function.line = 9;
    const std::string original = TreeDump::of(function);

    NodePtr<FunctionDeclaration> copy(function.clone());
    EXPECT_EQ(TreeDump::of(*copy), original);
    EXPECT_EQ(copy->source, 4);
    EXPECT_EQ(copy->line, 9u);
    EXPECT_NE(copy->parameters.front().get(), function.parameters.front().get());
    EXPECT_NE(copy->body.body.front().get(), function.body.body.front().get());

    // Changing every leaf of the copy leaves the original as it was.
    struct Renamer : TraversingVisitor {
        using TraversingVisitor::visit;
        // Together the two overrides turn "a" into "a2" and "2.0" into "2.05". The using line
        // above keeps the inherited overloads visible for the other node classes.
        void visit(VariableReference &reference) override { reference.name += "2"; }
        void visit(Literal &literal) override { literal.token += "5"; }
    } renamer;
    copy->visit(renamer);
    EXPECT_EQ(TreeDump::of(function), original);
    EXPECT_NE(TreeDump::of(*copy), original);
}

TEST_F(NodeTest, ClonedDefinitionIsItsOwnDefinition)
{
    auto &function = parse_first<FunctionDeclaration>("void f() {}");
    NodePtr<FunctionDeclaration> copy(function.clone());
    // A definition points at itself. Copying that pointer as it is would tie the clone to the
    // original, so it has to lead to the clone.
    EXPECT_EQ(copy->definition, copy.get());
}

TEST_F(NodeTest, ClonedPrototypeKeepsItsDefinition)
{
    FunctionDeclaration definition;
    // Set by hand to mark this as a definition. The prototype only refers to it, and its clone
    // must go on doing so.
    definition.definition = &definition;
    FunctionDeclaration prototype;
    prototype.definition = &definition;

    NodePtr<FunctionDeclaration> copy(prototype.clone());
    EXPECT_EQ(copy->definition, &definition);
    EXPECT_EQ(NodePtr<FunctionDeclaration>(FunctionDeclaration().clone())->definition, nullptr);
}

TEST_F(NodeTest, CloneKeepsLinksIntoTheCopiedTree)
{
    auto &strct = parse_first<StructDeclaration>("struct S { float a; };");
    auto *member = dynamic_cast<VariableDeclaration *>(strct.members.body.front().get());
    // The links are filled in by hand, with no resolver run here.
    strct.members.variables["a"] = member;
    strct.members.types["S"] = &strct;
    member->linked_declaration = member;
    member->type_declaration = &strct;

    NodePtr<StructDeclaration> copy(strct.clone());
    // The copy's tables and links still lead to the original's nodes, not to the cloned ones, so
    // changing a node found through them changes the original tree.
    EXPECT_EQ(copy->members.variables.at("a"), member);
    EXPECT_EQ(copy->members.types.at("S"), &strct);
    auto *copied_member = dynamic_cast<VariableDeclaration *>(copy->members.body.front().get());
    EXPECT_NE(copied_member, member);
    EXPECT_EQ(copied_member->linked_declaration, member);
    EXPECT_EQ(copied_member->type_declaration, &strct);
    EXPECT_TRUE(copy->members.use_braces);
}

TEST_F(NodeTest, ClonedLayoutIsIndependent)
{
    auto &variable = parse_first<VariableDeclaration>("layout(location = 1) in vec3 p;");
    NodePtr<VariableDeclaration> copy(variable.clone());
    copy->layout->qualifiers.front().value = "7";
    copy->layout->qualifiers.push_back({"component", "2"});
    EXPECT_EQ(TreeDump::of(variable), "layout(location=1) in vec3 p;");
    EXPECT_EQ(TreeDump::of(*copy), "layout(location=7, component=2) in vec3 p;");
}

TEST_F(NodeTest, AppendedReferencesShareTheStatement)
{
    auto second = std::make_unique<Block>();
    {
        // The block and the jump reference both end with this scope. The statement lives on
        // because second holds a counted reference to it.
        Block first;
        NodePtr<Jump> jump(new Jump);
        jump->keyword = "break";
        first.body.push_back(jump);
        second->body.push_back(first.body.front());
        EXPECT_EQ(second->body.front().get(), jump.get());
    }
    EXPECT_EQ(TreeDump::statements(*second), "break;");

    // A copy of a list clones instead.
    NodeList<Statement> copy = second->body;
    EXPECT_NE(copy.front().get(), second->body.front().get());
    NodeArray<Statement> array;
    array.push_back(second->body.front());
    NodeArray<Statement> array_copy;
    // Assignment is checked apart from the copy constructor, since both have to clone.
    array_copy = array;
    EXPECT_NE(array_copy.front().get(), array.front().get());
    EXPECT_EQ(TreeDump::of(*array_copy.front()), "break;");
}

TEST_F(NodeTest, StageCopyClonesTheContent)
{
    Module *module = parser_.parse("#pragma QOR stage(vertex)\nfloat a;\n"
                                   "#pragma QOR stage(fragment)\nfloat b;\n",
                                   "test.glsl", 1);
    Stage &fragment = module->stages.back();
    auto *declaration = dynamic_cast<VariableDeclaration *>(fragment.content.body.front().get());
    fragment.in_variables["b"] = declaration;
    fragment.required_version = Version(3, 30);

    Stage copy(fragment);
    EXPECT_EQ(copy.type, FRAGMENT);
    EXPECT_EQ(copy.previous, &module->stages.front());
    // The copied map points at the original's declaration, while the copied content holds a clone
    // of it.
    EXPECT_EQ(copy.in_variables.at("b"), declaration);
    EXPECT_EQ(copy.required_version.minor, 30);
    EXPECT_NE(copy.content.body.front().get(), declaration);
    EXPECT_EQ(TreeDump::statements(copy.content), "float b;");
}

TEST(Version, ComparesMajorThenMinor)
{
    EXPECT_TRUE(Version(3, 30) >= Version(3, 30));
    EXPECT_TRUE(Version(4, 0) >= Version(3, 30));
    // Minor versions compare as whole numbers: 2 is less than 30, so 3.2 does not count as 3.20.
    EXPECT_FALSE(Version(3, 2) >= Version(3, 30));
    EXPECT_TRUE(Version() >= Version());
}

} // namespace
} // namespace Qor::GL::ProgramSyntax
