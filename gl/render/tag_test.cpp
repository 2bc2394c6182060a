#include "gl/render/tag.h"

#include "core/key_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

TEST(Tag, EmptyNamesAreTheDefaultPass)
{
    const char *null_name = nullptr;
    for (const Tag &tag : {Tag(""), Tag(std::string()), Tag(null_name), Tag()}) {
        EXPECT_EQ(tag.id, 0u);
        EXPECT_EQ(tag, Tag());
    }
}

TEST(Tag, NamesHashTheirBytes)
{
    EXPECT_EQ(Tag("main").id, 0xea90e208u);
    EXPECT_EQ(Tag("main"), Tag(std::string("main")));
    EXPECT_NE(Tag("main"), Tag("Main"));
    // A string hashes all its bytes; a C string ends at the first zero.
    const std::string embedded("ma\0in", 5);
    EXPECT_EQ(Tag(embedded).id, 0x3873b922u);
    EXPECT_EQ(Tag(embedded.c_str()), Tag("ma"));
}

TEST(Tag, OrderedByHashNotByName)
{
    EXPECT_LT(Tag("c"), Tag("b"));
    EXPECT_LT(Tag("shadow"), Tag("main"));
    EXPECT_FALSE(Tag("main") < Tag("main"));
    const std::set<Tag> passes{Tag("b"), Tag("a"), Tag("c")};
    std::vector<Tag> order(passes.begin(), passes.end());
    EXPECT_EQ(order, (std::vector<Tag>{Tag("a"), Tag("c"), Tag("b")}));
}

// A failed lookup says which pass it was.
TEST(Tag, LookupErrorsShowTheName)
{
    EXPECT_STREQ(key_error(Tag("main")).what(), "Qor::GL::Tag(\"main\")");
    EXPECT_STREQ(key_error(Tag(std::string("sh\"ad\0w", 7))).what(),
                 "Qor::GL::Tag(\"sh\\\"ad\\000w\")");
    EXPECT_STREQ(key_error(Tag()).what(), "Qor::GL::Tag(\"\")");
    Tag unnamed;
    unnamed.id = 0x1234;
    EXPECT_STREQ(key_error(unnamed).what(), "Qor::GL::Tag(0x00001234)");
}

// Names are remembered for messages by their first 64 bytes, so that tags made from long names
// hold no more memory than short ones.
TEST(Tag, LongNamesShowTheirFirst64Bytes)
{
    const std::string prefix(64, 'p');
    EXPECT_EQ(key_error(Tag(prefix)).what(), "Qor::GL::Tag(\"" + prefix + "\")");
    const std::string longer = prefix + std::string(1 << 20, 'x');
    EXPECT_EQ(key_error(Tag(longer)).what(), "Qor::GL::Tag(\"" + prefix + "\"...)");
    EXPECT_EQ(key_error(Tag(longer.c_str())).what(), "Qor::GL::Tag(\"" + prefix + "\"...)");
}

} // namespace
} // namespace Qor::GL
