/*
 * Checks the comma chains that build formats, the slot arithmetic on the result, and the errors
 * for bad chains. The chains stand in parentheses because a bare comma would separate declarators
 * or arguments instead of calling the operators.
 */
#include "gl/vertexformat.h"

#include "gl/extensions/invalid_operation.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::GL {
namespace {

TEST(VertexFormat, StrideAndOffsets)
{
    const VertexFormat format = (VERTEX3, NORMAL3, TEXCOORD2);
    EXPECT_EQ(format.size(), 3u);
    EXPECT_EQ(format.stride(), 8u);
    // A request for fewer values than stored matches, one for more gives -1: VERTEX2 is found in
    // VERTEX3, VERTEX4 is not.
    const std::pair<VertexComponent, int> offsets[] = {{VERTEX3, 0}, {VERTEX2, 0},
        {VERTEX4, -1}, {NORMAL3, 3}, {TEXCOORD2, 6}, {TEXCOORD1, 6}, {TEXCOORD4, -1},
        {COLOR4_FLOAT, -1}};
    for (const auto &[component, offset] : offsets)
        EXPECT_EQ(format.offset(component), offset) << component;

    const VertexFormat packed = (VERTEX3, COLOR4_UBYTE);
    EXPECT_EQ(packed.stride(), 4u);
    EXPECT_EQ(packed.offset(COLOR4_UBYTE), 3);
    EXPECT_EQ(VertexFormat().stride(), 0u);
    EXPECT_EQ(VertexFormat().offset(VERTEX2), -1);
}

TEST(VertexFormat, IndexingTheLastComponent)
{
    // An index changes the component before it: 33 + 4 * 1 = 37 and 67 + 4 * 5 = 87.
    const VertexFormat format = (VERTEX3, TEXCOORD2, 1, ATTRIB4, 5);
    ASSERT_EQ(format.size(), 3u);
    EXPECT_EQ(format[1], 37);
    EXPECT_EQ(format[2], 87);
    EXPECT_EQ((TEXCOORD2, 1), VertexFormat(VertexComponent(37)));
    // Even index 0 is refused for a component that cannot be indexed.
    EXPECT_THROW((VertexFormat(VERTEX3), 0), std::invalid_argument);
    EXPECT_THROW((VertexFormat(TEXCOORD1), 4), std::out_of_range);
    try {
        (void)(VertexFormat(), 1);
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "VertexFormat::operator,");
    }
}

TEST(VertexFormat, AtMostFifteenComponents)
{
    VertexFormat format;
    for (unsigned i = 0; i < 15; ++i)
        format = (format, ATTRIB1);
    EXPECT_EQ(format.stride(), 15u);
    EXPECT_THROW((void)(format, VERTEX2), invalid_operation);
    const VertexFormat copy = format;
    // Indexing adds no component, so it works on a full format.
    EXPECT_EQ((copy, 2), (format, 2));
    EXPECT_EQ(format.size(), 15u);
}

} // namespace
} // namespace Qor::GL
