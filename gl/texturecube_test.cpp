/*
 * Checks the cube map face helpers against a table written out by hand, then checks how they
 * reject bad input. The table test sends each face through the index, direction, axis and text
 * conversions, so that they have to agree with one another. The error test pins exception types
 * and, in three of its four cases, the message as well.
 */
#include "gl/texturecube.h"

#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::GL {
namespace {

using Vector3 = LinAl::Vector<float, 3>;

struct FaceCase {
    const char *text;
    TextureCubeFace face;
    Vector3 direction, s, t;
};

TEST(TextureCubeFace, Tables)
{
    // Row i must hold the face with index i, because the loop uses the row number as the face
    // index. In each row the cross product of s and t is the opposite of direction: for POSITIVE_X
    // it is (-1, 0, 0).
    const FaceCase cases[] = {
        {"POSITIVE_X", POSITIVE_X, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {"NEGATIVE_X", NEGATIVE_X, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"POSITIVE_Y", POSITIVE_Y, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"NEGATIVE_Y", NEGATIVE_Y, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"POSITIVE_Z", POSITIVE_Z, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {"NEGATIVE_Z", NEGATIVE_Z, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (unsigned i = 0; i < 6; ++i) {
        const FaceCase &c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextureCube::enumerate_faces(i), c.face);
        EXPECT_EQ(TextureCube::get_face_index(c.face), i);
        EXPECT_EQ(TextureCube::get_face_direction(c.face), c.direction);
        EXPECT_EQ(TextureCube::get_s_direction(c.face), c.s);
        EXPECT_EQ(TextureCube::get_t_direction(c.face), c.t);
        TextureCubeFace parsed{};
        LexicalConverter(c.text, Fmt()) >> parsed;
        EXPECT_EQ(parsed, c.face);
    }
    // The loop compares enumerators with enumerators, so this ties one of them to its GL number.
    EXPECT_EQ(NEGATIVE_Z, 0x851Au);
}

TEST(TextureCubeFace, Errors)
{
    try {
        // One below POSITIVE_X; 0x851B further down is one above NEGATIVE_Z.
        TextureCube::get_face_index(static_cast<TextureCubeFace>(0x8514));
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "TextureCube::get_face_index");
    }
    EXPECT_THROW(TextureCube::get_face_direction(static_cast<TextureCubeFace>(0x851B)),
                 std::invalid_argument);
    try {
        TextureCube::enumerate_faces(6);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "TextureCube::enumerate_faces");
    }
    TextureCubeFace face{};
    try {
        // Differs from a valid name in case alone, so matching has to be case-sensitive.
        LexicalConverter("negative_z", Fmt()) >> face;
        FAIL();
    } catch (const lexical_error &e) {
        EXPECT_STREQ(e.what(), "conversion of 'negative_z' to TextureCubeFace");
    }
}

} // namespace
} // namespace Qor::GL
