/*
 * Loads armatures from short texts and checks the links, their lookups and the errors for bad
 * data. Most tests look at the armature again after a failed load, because a link whose block
 * fails must not appear in it. Limits that the loader reports as data_error are also tried
 * directly on Link, where the plain standard exception comes out.
 */
#include "gl/animation/armature.h"

#include "core/key_error.h"
#include "datafile/data_error.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

using Testing::load_text;

// Every call appends to what the armature already holds, so a test can load a good text and then a
// bad one.
void load(Armature &armature, const std::string &text)
{
    Armature::Loader loader(armature);
    load_text(loader, text, "arm");
}

TEST(Armature, LinksTakeTheirPositionAsIndexUnlessGivenOne)
{
    Armature armature;
    load(armature, "link \"root\" { base 0 1 2; };"
                   "link \"odd\" { index 7; parent \"root\"; };"
                   "link \"tip\" { parent \"odd\"; };");
    EXPECT_EQ(armature.get_link("root").get_index(), 0u);
    EXPECT_EQ(armature.get_link("odd").get_index(), 7u);
    // The explicit 7 before it does not shift the count: the third link still gets 2.
    EXPECT_EQ(armature.get_link("tip").get_index(), 2u);
    EXPECT_EQ(armature.get_max_link_index(), 7u);
    EXPECT_EQ(armature.get_link(7).get_name(), "odd");
    EXPECT_EQ(armature.get_link("root").get_base(), LinAl::Vector3(0, 1, 2));
    EXPECT_EQ(armature.get_link("root").get_parent(), nullptr);
    EXPECT_EQ(armature.get_link("tip").get_parent(), &armature.get_link("odd"));
}

TEST(Armature, ParentsStayValidWhileLinksAreAppended)
{
    std::string text = "link \"root\" {};";
    // Each link names the one before it, so 200 appends follow the root and any move of earlier
    // links would leave stale parent pointers.
    for (int i = 0; i < 200; ++i)
        text += "link \"l" + std::to_string(i) + "\" { parent \"" +
                (i == 0 ? std::string("root") : "l" + std::to_string(i - 1)) + "\"; };";
    Armature armature;
    load(armature, text);
    EXPECT_EQ(armature.get_link("l0").get_parent(), &armature.get_link("root"));
    EXPECT_EQ(armature.get_link("l199").get_parent(), &armature.get_link("l198"));
    EXPECT_EQ(armature.get_link("l199").get_parent()->get_name(), "l198");
}

TEST(Armature, LookupsFindTheFirstMatchAndThrowKeyErrorOtherwise)
{
    Armature empty;
    EXPECT_EQ(empty.get_max_link_index(), 0u);
    EXPECT_THROW(empty.get_link(0), key_error);
    EXPECT_THROW(empty.get_link("a"), key_error);

    Armature armature;
    // The second link would get index 1 by default; setting 0 makes it a duplicate in both name
    // and index, so both lookups must return the base with x = 1.
    load(armature, "link \"a\" { base 1 0 0; }; link \"a\" { index 0; base 2 0 0; };");
    EXPECT_EQ(armature.get_link("a").get_base().x(), 1);
    EXPECT_EQ(armature.get_link(0).get_base().x(), 1);
    try {
        armature.get_link("b");
        ADD_FAILURE() << "found a missing link";
    } catch (const key_error &e) {
        // The message is the name in quotes, which is also what the data_error for a missing
        // parent is searched for.
        EXPECT_STREQ(e.what(), "\"b\"");
    }
}

TEST(Armature, ParentMustBeDefinedBefore)
{
    Armature armature;
    try {
        load(armature, "link \"child\" { parent \"later\"; };\nlink \"later\" {};");
        ADD_FAILURE() << "a parent from further down was taken";
    } catch (const DataFile::data_error &e) {
        // The error points to the line of the link that asks for the parent, not to the later
        // definition.
        EXPECT_EQ(e.get_line(), 1u);
        EXPECT_NE(std::string(e.what()).find("\"later\""), std::string::npos) << e.what();
    }
    EXPECT_THROW(armature.get_link("child"), key_error);
    // A link is not in the armature while its own block is read, so it cannot be its own parent.
    EXPECT_THROW(load(armature, "link \"self\" { parent \"self\"; };"), DataFile::data_error);
}

// A pose holds an entry for every index up to the largest, so one far beyond any real
// skeleton would ask for gigabytes.
TEST(Armature, RefusesALinkIndexBeyondTheLimit)
{
    Armature armature;
    // The limit itself is still allowed.
    load(armature, "link \"last\" { index 65535; };");
    EXPECT_EQ(armature.get_max_link_index(), Armature::link_index_limit);
    try {
        // The number fits an unsigned of 32 bits, so it is the index check that refuses it, and
        // its text must survive in the data_error.
        load(armature, "link \"far\" { index 4000000000; };");
        ADD_FAILURE() << "a link index of 4000000000 was taken";
    } catch (const DataFile::data_error &e) {
        EXPECT_NE(std::string(e.what()).find("link index above 65535"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(load(armature, "link \"negative\" { index -1; };"), DataFile::data_error);
    EXPECT_THROW(Armature::Link("far", 65536), std::out_of_range);
    EXPECT_THROW(armature.get_link("far"), key_error);
}

// A number beyond the range of float is refused as it is read.
TEST(Armature, RefusesABasePointThatIsNotFinite)
{
    Armature armature;
    // 1e39 exceeds the largest float, about 3.4e38, so the conversion fails before set_base is
    // reached. The link before it loads normally.
    EXPECT_EQ(Testing::load_error(Armature::Loader(armature),
                                  "link \"root\" {};\nlink \"far\" {\n  base 0 1e39 0;\n};"),
              "test:3: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)");
    EXPECT_THROW(armature.get_link("far"), key_error);
    Armature::Link link("l", 0);
    // The direct call reaches the check in set_base, and one infinite component is enough to be
    // refused.
    EXPECT_THROW(link.set_base(LinAl::Vector3(0, 0, -std::numeric_limits<float>::infinity())),
                 std::invalid_argument);
    EXPECT_EQ(link.get_base(), LinAl::Vector3());
}

} // namespace
} // namespace Qor::GL
