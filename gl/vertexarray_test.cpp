/*
 * Checks vertex arrays and their loader in plain memory, without GL calls for the data tests. The
 * helper load parses a text and feeds it to a fresh loader, vertex cuts one vertex out of the
 * interleaved floats, and bytes_of opens a float slot that holds a packed colour. The tests
 * compare whole vertices, so defaults, slot order and padding are checked together. The last test
 * looks at when apply refuses to work, using a stand-alone binding in place of a real mesh.
 */
#include "gl/vertexarray.h"

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/extensions/invalid_operation.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Formats of position, normal, colour and texture unit 0 only: they need no GL context.
namespace Qor::GL {

class Mesh;

namespace {

// The loader lives for one call, so colours, normals and texture coordinates set by one text do
// not carry over into the next.
void load(VertexArray &array, const std::string &text)
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, "test");
    VertexArray::Loader loader(array);
    loader.load(parser);
}

// Compares packed colours as bytes, because some patterns are NaN when read as a float: four bytes
// of 255 would not even equal themselves.
std::vector<std::uint8_t> bytes_of(float slot)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &slot, 4);
    return {bytes, bytes + 4};
}

// Needs i below size(). With a stride of 6, vertex 1 is floats 6 to 11.
std::vector<float> vertex(const VertexArray &array, unsigned i)
{
    const auto begin = array.get_data().begin() + i * array.get_stride();
    return {begin, begin + array.get_stride()};
}

TEST(VertexArray, AppendModifyAndReset)
{
    // The inner parentheses make the comma an operator that joins the components into one format,
    // not a separator between two constructor arguments.
    VertexArray array((VERTEX3, NORMAL3));
    EXPECT_EQ(array.get_stride(), 6u);
    float *v = array.append();
    v[0] = 1;
    array.append()[5] = 2;
    EXPECT_EQ(array.size(), 2u);
    EXPECT_TRUE(array.holds(1));
    EXPECT_FALSE(array.holds(2));
    // Two vertices of 6 floats of 4 bytes each: the size is in bytes, the stride in floats.
    EXPECT_EQ(array.get_data_size(), 48u);
    EXPECT_TRUE(array.is_dirty());
    array.modify(1)[0] = 7;
    // Slot 0 comes from modify and slot 5 from the second append; the zeros between show that
    // append clears a new vertex.
    EXPECT_EQ(vertex(array, 1), (std::vector<float>{7, 0, 0, 0, 0, 2}));
    EXPECT_EQ(vertex(array, 0)[0], 1);

    array.reset((VERTEX2, TEXCOORD1));
    EXPECT_EQ(array.size(), 0u);
    EXPECT_FALSE(array.holds(0));
    EXPECT_EQ(array.get_stride(), 3u);
    EXPECT_EQ(array.get_format(), (VERTEX2, TEXCOORD1));
    array.append();
    array.clear();
    EXPECT_EQ(array.get_data_size(), 0u);
}

TEST(VertexArrayLoader, PackedColour)
{
    // The packed colour takes one slot after the three of the position, hence index 3 below.
    VertexArray array((VERTEX3, COLOR4_UBYTE));
    load(array, "color 1 0 0; vertex 0 0; vertex 1 0 0 1;");
    ASSERT_EQ(array.size(), 2u);
    const std::vector<std::uint8_t> red = {255, 0, 0, 255};
    EXPECT_EQ(vertex(array, 0)[0], 0);
    EXPECT_EQ(bytes_of(vertex(array, 0)[3]), red);
    EXPECT_EQ(vertex(array, 1)[0], 1);
    EXPECT_EQ(bytes_of(vertex(array, 1)[3]), red);
}

TEST(VertexArrayLoader, EveryKeywordForm)
{
    // One vertex is 15 floats: position in 0 to 3, normal in 4 to 6, colour in 7 to 10, texture
    // coordinate in 11 to 14. Once a texture coordinate is set, its absent components become 0, 0
    // and 1, so "texcoord 0.5" gives 0.5 0 0 1.
    VertexArray array((VERTEX4, NORMAL3, COLOR4_FLOAT, TEXCOORD4));
    const struct {
        const char *statements;
        std::vector<float> vertex;
    } cases[] = {
        {"vertex 1 2;", {1, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"vertex2 1 2;", {1, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"vertex3 1 2 3;", {1, 2, 3, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"vertex 1 2 3 4;", {1, 2, 3, 4, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"normal 0 0 2; vertex4 0 0 0 1;", {0, 0, 0, 1, 0, 0, 2, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"normal3 1 0 0; color 0.5 0 1; vertex 0 0;", {0, 0, 0, 1, 1, 0, 0, 0.5f, 0, 1, 1, 0, 0, 0, 0}},
        {"color4 0 0 0 0.5; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 0, 0}},
        {"color3 0 1 0; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0}},
        {"texcoord 0.5; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.5f, 0, 0, 1}},
        {"texcoord 1 2; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 2, 0, 1}},
        {"texcoord3 1 2 3; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 2, 3, 1}},
        {"texcoord4 1 2 3 4; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 2, 3, 4}},
        {"texcoord1 1; texcoord2 5 6; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 5, 6, 0, 1}},
        {"multitexcoord 0 7; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 7, 0, 0, 1}},
        {"multitexcoord 0 7 8 9; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 7, 8, 9, 1}},
        {"multitexcoord4 0 1 2 3 4; vertex 0 0;", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 2, 3, 4}},
        // Other units and attributes do not reach this format.
        {"multitexcoord2 1 5 5; attrib 3 1 2; tangent 1 0 0; vertex 0 0;",
         {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        // Keeps the format and drops the vertex of the row before, so the result is at index 0
        // again.
        array.clear();
        load(array, c.statements);
        ASSERT_EQ(array.size(), 1u) << c.statements;
        EXPECT_EQ(vertex(array, 0), c.vertex) << c.statements;
    }
}

TEST(VertexArrayLoader, ValuesPersistUntilChanged)
{
    VertexArray array((VERTEX2, TEXCOORD2));
    load(array, "vertex 0 0; texcoord 1 1; vertex 1 0; vertex 2 0; texcoord 0 1; vertex 3 0;");
    ASSERT_EQ(array.size(), 4u);
    // A texture unit never set reads as zeros.
    EXPECT_EQ(vertex(array, 0), (std::vector<float>{0, 0, 0, 0}));
    // The texture coordinate was set before vertex 1 and is written again for vertex 2.
    EXPECT_EQ(vertex(array, 2), (std::vector<float>{2, 0, 1, 1}));
    EXPECT_EQ(vertex(array, 3), (std::vector<float>{3, 0, 0, 1}));
}

TEST(VertexArrayLoader, WrongArgumentsAreDataErrors)
{
    VertexArray array((VERTEX3));
    for (const char *text : {"vertex 1;", "vertex 1 2 3 4 5;", "vertex \"a\" 1;",
                             "multitexcoord 1.5 1;", "color 1 1;", "nosuch 1;"})
        EXPECT_THROW(load(array, text), DataFile::data_error) << text;
}

// Scaled channels are cut, not rounded: 0.5 gives 127.5 and so 127. Moderate overflow keeps the
// low byte, so 2 gives 510 and then 254, while huge values end at 255 or 0 and NaN at 0.
TEST(VertexArrayBuilder, PacksColourChannelsOutsideTheUnitRange)
{
    VertexArray array((VERTEX2, COLOR4_UBYTE));
    VertexArray::Loader builder(array);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    builder.color(2, -1.0f / 255, nan, 1e20f);
    builder.vertex(0, 0);
    EXPECT_EQ(bytes_of(vertex(array, 0)[2]), (std::vector<std::uint8_t>{254, 255, 0, 255}));
    builder.color(0.5f, 0.999f, 0, -1e20f);
    builder.vertex(0, 0);
    EXPECT_EQ(bytes_of(vertex(array, 1)[2]), (std::vector<std::uint8_t>{127, 254, 0, 0}));
}

// Binds meshes as far as vertex arrays can tell; the mesh itself is never touched.
class MeshBinding : public Bindable<Mesh> {
public:
    explicit MeshBinding(const Mesh *mesh) { set_current(mesh); }
    // Clears the current mesh again, so that later tests in the process do not find one bound.
    ~MeshBinding() { set_current(nullptr); }
};

TEST(VertexArray, ApplyRefusals)
{
    // Braces are needed here: with parentheses the line would declare a function.
    VertexArray empty{VertexFormat()};
    EXPECT_THROW(empty.apply(true), invalid_operation);
    VertexArray array((VERTEX3));
    array.append();
    // Supplies a distinct, aligned, non-null address and nothing more.
    alignas(8) static const char mesh_storage[8] = {};
    const MeshBinding bound(reinterpret_cast<const Mesh *>(mesh_storage));
    try {
        array.apply(false);
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "VertexArray::apply");
    }
    EXPECT_EQ(VertexArray::current(), nullptr);
}

} // namespace
} // namespace Qor::GL
