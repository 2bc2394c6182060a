/*
 * Tests the tree passes on small shaders: each test parses a source text, runs one visitor over a
 * stage with apply(), and checks the printed result or the data the visitor collected. Two
 * visitors defined here provoke the cases of interest, one by asking for replacements and one by
 * throwing in mid-walk. The remover tests also set up a stage's interface tables by hand, to see
 * which entries go along with a removed node.
 */
#include "gl/shaderlang/blockmodifier.h"

#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/import.h"
#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/jump.h"
#include "gl/shaderlang/nodegatherer.h"
#include "gl/shaderlang/noderemover.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/variabledeclaration.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

// Replaces every "discard;" by two "break;" statements and counts the jumps it visits.
class DiscardReplacer : public ProgramCompiler::BlockModifier {
public:
    using BlockModifier::visit;

    void visit(Jump &jump) override
    {
        // Counted before the keyword test, so a visit to an inserted "break" would show up in the
        // total.
        ++visited;
        if (jump.keyword != "discard")
            return;
        Block replacement;
        for (int i = 0; i < 2; ++i) {
            auto *brk = new Jump;
            brk->keyword = "break";
            replacement.body.emplace_back(brk);
        }
        // The block is a local, but its statements outlive it because insert_nodes holds them too.
        replace_with_block(replacement);
    }

    int visited = 0;
};

// Leaves the walk by an exception from deep inside the tree, after noting which stage was set at
// that moment.
class ThrowingVisitor : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(Jump &) override
    {
        seen = stage;
        throw std::runtime_error("stop");
    }

    Stage *seen = nullptr;
    Stage *current() const { return stage; }
};

class CompilerVisitorTest : public PassTest {};

TEST_F(CompilerVisitorTest, ReplacementTakesThePlaceOfTheStatementUnvisited)
{
    parse("#pragma QOR stage(fragment)\n"
          "void main()\n"
          "{\n"
          "  for(;;) { discard; }\n"
          "  discard;\n"
          "  return;\n"
          "}\n");
    DiscardReplacer replacer;
    replacer.apply(stage(FRAGMENT));
    // One discard in the loop and one after it; visiting the four inserted breaks as well would
    // give 6.
    EXPECT_EQ(replacer.visited, 2);
    EXPECT_EQ(print(stage(FRAGMENT)), "#line 1 1\n"
                                      "void main()\n"
                                      "{\n"
                                      "  for(;;)\n"
                                      "  {\n"
                                      "#line 0 0\n"
                                      "    break;\n"
                                      "    break;\n"
                                      "  }\n"
                                      "  break;\n"
                                      "  break;\n"
                                      "#line 5 1\n"
                                      "  return;\n"
                                      "}");
}

TEST_F(CompilerVisitorTest, ApplyRestoresTheStageAlsoOnThrow)
{
    parse("#pragma QOR stage(fragment)\nvoid main() { discard; }\n");
    ThrowingVisitor visitor;
    EXPECT_THROW(visitor.apply(stage(FRAGMENT)), std::runtime_error);
    // Shows that the stage was set during the walk; without this, the null check below would also
    // pass if apply() had never set it.
    EXPECT_EQ(visitor.seen, &stage(FRAGMENT));
    EXPECT_EQ(visitor.current(), nullptr);
}

TEST_F(CompilerVisitorTest, GathererFindsImportsInOrder)
{
    // The float declaration between the imports must be skipped without disturbing their order.
    parse("import a;\nimport b;\nfloat x;\nimport c;\n");
    ProgramCompiler::NodeGatherer<Import> gatherer;
    gatherer.apply(stage(SHARED));
    ASSERT_EQ(gatherer.nodes.size(), 3u);
    EXPECT_EQ(gatherer.nodes[0]->module, "a");
    EXPECT_EQ(gatherer.nodes[2]->module, "c");
}

TEST_F(CompilerVisitorTest, RemoverDropsStatementsInitializersAndLoopInits)
{
    parse("#pragma QOR stage(vertex)\n"
          "out float kept;\n"
          "out float gone;\n"
          "void main()\n"
          "{\n"
          "  float a = 1.0;\n"
          "  for(int i = 0; i<2; ++i) { a += 1.0; }\n"
          "  kept = a;\n"
          "}\n");
    // The casts to references throw if the parsed tree has another shape, so a wrong assumption
    // about it ends the test here.
    Stage &vertex = stage(VERTEX);
    auto statement = vertex.content.body.begin();
    auto &kept = dynamic_cast<VariableDeclaration &>(**statement++);
    auto &gone = dynamic_cast<VariableDeclaration &>(**statement++);
    auto &main = dynamic_cast<FunctionDeclaration &>(**statement);
    auto &a = dynamic_cast<VariableDeclaration &>(*main.body.body.front());
    auto &loop = dynamic_cast<Iteration &>(**std::next(main.body.body.begin()));

    vertex.out_variables = {{"kept", &kept}, {"gone", &gone}};
    vertex.locations = {{"kept", 0}, {"gone", 1}};
    // Stands in for the matching input of the following stage, linked both ways. Removing one end
    // has to clear the pointer held by the other, or it would be left dangling.
    VariableDeclaration next_stage_input;
    next_stage_input.linked_declaration = &gone;
    gone.linked_declaration = &next_stage_input;

    // Three places a node can hang from: a block's statement list, a declaration's initializer and
    // a loop's init slot. The last two are emptied while their owner stays, giving "float a;" and
    // "for(; i<2; ++i)".
    ProgramCompiler::NodeRemover remover({&gone, a.init_expression.get(), loop.init_statement.get()});
    remover.apply(vertex);

    // From here on the checks use names and the kept declaration only, since the node behind gone
    // may no longer exist.
    EXPECT_EQ(next_stage_input.linked_declaration, nullptr);
    EXPECT_EQ(vertex.out_variables.count("gone"), 0u);
    EXPECT_EQ(vertex.locations.count("gone"), 0u);
    EXPECT_EQ(vertex.out_variables.count("kept"), 1u);
    EXPECT_EQ(print(vertex), "#line 1 1\n"
                             "varying float kept;\n"
                             "\n"
                             "void main()\n"
                             "{\n"
                             "  float a;\n"
                             "  for(; i<2; ++i)\n"
                             "#line 6 1\n"
                             "    a += 1.0;\n"
                             "  kept = a;\n"
                             "}");
}

// A declaration that shares its name with an interface variable is not that variable.
TEST_F(CompilerVisitorTest, RemoverKeepsEntriesOfOtherDeclarations)
{
    parse("#pragma QOR stage(vertex)\n"
          "out float value;\n"
          "void main() { float value = 1.0; }\n");
    Stage &vertex = stage(VERTEX);
    auto &output = dynamic_cast<VariableDeclaration &>(*vertex.content.body.front());
    auto &main = dynamic_cast<FunctionDeclaration &>(*vertex.content.body.back());
    vertex.out_variables = {{"value", &output}};
    vertex.locations = {{"value", 2}};

    // The local has the same name as the table key, so a remover that matched by name alone would
    // wrongly drop both entries. The output's declaration is a different node and must keep its
    // place and its location 2.
    ProgramCompiler::NodeRemover remover({main.body.body.front().get()});
    remover.apply(vertex);

    EXPECT_TRUE(main.body.body.empty());
    EXPECT_EQ(vertex.out_variables.at("value"), &output);
    EXPECT_EQ(vertex.locations.at("value"), 2u);
}

} // namespace
} // namespace Qor::GL
