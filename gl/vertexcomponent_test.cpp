/*
 * Pins the numeric codes behind the component names, the texts that must be refused, and the
 * arithmetic that takes codes apart or indexes them. Codes are compared as plain numbers, so a
 * change to the bit layout shows up here even if parser and enumerators change together.
 */
#include "gl/vertexcomponent.h"

#include "strings/lexical_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

TEST(VertexComponent, TextForms)
{
    // For example, ATTRIB1_5 is (16 + 5) * 4 + 0 = 84. An explicit unit 0 gives the same code as
    // the plain name.
    const std::pair<const char *, int> cases[] = {
        {"VERTEX2", 1},       {"VERTEX3", 2},       {"VERTEX4", 3},        {"NORMAL3", 10},
        {"COLOR4_UBYTE", 12}, {"COLOR3_FLOAT", 14}, {"COLOR4_FLOAT", 15},  {"TANGENT3", 18},
        {"BINORMAL3", 22},    {"TEXCOORD1", 32},    {"TEXCOORD2", 33},     {"TEXCOORD4", 35},
        {"TEXCOORD2_1", 37},  {"TEXCOORD4_7", 63},  {"TEXCOORD1_0", 32},   {"ATTRIB3_0", 66},
        {"ATTRIB1_5", 84},    {"ATTRIB4_23", 159},  {"ATTRIB2_007", 93},   {"ATTRIB4_47", 255}};
    for (const auto &[text, code] : cases)
        EXPECT_EQ(lexical_cast<VertexComponent>(std::string(text)), code) << text;
}

TEST(VertexComponent, BadTextsAreConversionErrors)
{
    // The last large numbers target 32-bit wraparound: 4294967296 would become 0, and (16 +
    // 1073741808) * 4 is exactly 2^32, so a range check made too late would accept them.
    for (const char *text :
         {"VERTEX1", "VERTEX5", "vertex3", "VERTEX3 ", "COLOR3_UBYTE", "COLOR2_FLOAT", "NORMAL2",
          "TEXCOORD2_8", "TEXCOORD2_", "TEXCOORD5", "TEXCOORD2_10", "TEXCOORD", "ATTRIB1_",
          "ATTRIB1_x", "ATTRIB0_1", "ATTRIB1_-1", "ATTRIB1_+1", "ATTRIB5_1", "ATTRIB11",
          // Attribute numbers whose codes do not fit a byte, however they are written.
          "ATTRIB1_48", "ATTRIB4_4294967295", "ATTRIB1_4294967296", "ATTRIB1_1073741808", ""}) {
        try {
            lexical_cast<VertexComponent>(std::string(text));
            // Not fatal, so the remaining texts are still tried.
            ADD_FAILURE() << text;
        } catch (const lexical_error &e) {
            EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to VertexComponent");
        }
    }
}

TEST(VertexComponent, DerivedQuantities)
{
    // Four bytes packed in one slot: the low two bits of 12 are 0, which gives size 1.
    EXPECT_EQ(get_component_size(COLOR4_UBYTE), 1u);
    EXPECT_EQ(get_component_size(TEXCOORD3), 3u);
    EXPECT_EQ(get_attribute_index(NORMAL3), 2u);
    // 33 + 4 = 37 has semantic 9, which is below 16 and is used unchanged.
    EXPECT_EQ(get_attribute_index(TEXCOORD2 + 4), 9u);
    // 67 + 20 = 87 has semantic 21, and 21 - 16 = 5.
    EXPECT_EQ(get_attribute_index(ATTRIB4 + 4 * 5), 5u);
}

TEST(VertexComponent, IndexedComponents)
{
    EXPECT_EQ(make_indexed_component(TEXCOORD2, 3), 45);
    EXPECT_EQ(make_indexed_component(ATTRIB4, 23), 159);
    EXPECT_EQ(make_indexed_component(ATTRIB1, 0), ATTRIB1);
    // The first index refused here, although the text form accepts units up to 7.
    EXPECT_THROW(make_indexed_component(TEXCOORD2, 4), std::out_of_range);
    EXPECT_THROW(make_indexed_component(ATTRIB1, 24), std::out_of_range);
    try {
        make_indexed_component(NORMAL3, 0);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "make_indexed_component");
    }
}

} // namespace
} // namespace Qor::GL
