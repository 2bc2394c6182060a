/*
 * Runs ProgramData against real shader programs and reads the results back from GL: default-block
 * values with glGetUniformfv, block values from the buffer range bound at the block's binding
 * point. A test stores values, binds a program, calls apply and compares; apply works on the
 * current program, so the bind has to come first. Several tests let programs take turns with one
 * ProgramData, because its caches are keyed by layout and a change must reach whichever program
 * uses it. The ProgramDataBuffers tests need uniform buffers and are skipped without them.
 */
#include <gtest/gtest.h>

#include "gl/programdata.h"

#include "core/key_error.h"
#include "gl/color.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/program.h"
#include "gl/testing/subdatacounter.h"
#include "gl/testing/testshaders.h"
#include "gl/testing/uniformbufferreadback.h"
#include "gl/uniformscalar.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::constant_fragment;
using Testing::value_at;
using Testing::vertex_source;

// Asks for the program by its id, so it need not be the current one.
std::vector<float> read_floats(const Program &program, const std::string &name, unsigned n)
{
    // glGetUniformfv takes no length and writes as many floats as the uniform's type has, so there
    // is room for a mat4 before the result is cut to n.
    std::vector<float> values(16);
    glGetUniformfv(program.get_id(), glGetUniformLocation(program.get_id(), name.c_str()),
                   values.data());
    values.resize(n);
    return values;
}

// The name may carry an index, as in lights[2], which GL resolves to the location of that element.
float read_float(const Program &program, const std::string &name)
{
    return read_floats(program, name, 1)[0];
}

// The name of one float is a parameter, so that two programs can differ in just that uniform. main
// reads lights[0] and lights[2], which keeps the array active up to its third element.
std::string default_block_vertex(const std::string &extra_uniform = "scale")
{
    return vertex_source("ATTRIBUTE vec4 vertex;\nuniform vec4 color;\nuniform float " +
                         extra_uniform +
                         ";\nuniform float lights[3];\n"
                         "void main() { gl_Position = vertex * color * " +
                         extra_uniform + " * (lights[0] + lights[2]); }\n");
}

class ProgramDataGL : public testing::Test {
protected:
    // Leaves no program current for the next test; DefaultBlock relies on that when it expects
    // apply to throw.
    void TearDown() override { Program::unbind(); }
};

TEST_F(ProgramDataGL, DefaultBlock)
{
    Program program(default_block_vertex(), constant_fragment());
    ProgramData data;
    EXPECT_THROW(data.apply(), invalid_operation);
    data.uniform("color", Color(0.25f, 0.5f, 0.75f, 1.0f));
    data.uniform("scale", 2.0f);
    // Two values more than the shader's lights[3] holds. The surplus must not make apply fail, and
    // lights[2] still gets the third value, 3.
    const float lights[] = {1, 2, 3, 4, 5};
    data.uniform1_array("lights", 5, lights);
    // No uniform of the program has this name. Untied data stores it all the same, and apply has
    // to pass over it.
    data.uniform("unused", 7);
    program.bind();
    data.apply();
    EXPECT_EQ(read_floats(program, "color", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(read_float(program, "scale"), 2.0f);
    EXPECT_EQ(read_float(program, "lights[2]"), 3.0f);

    data.uniform("scale", 4.0f);
    // The program stayed bound and its upload list is already cached, so this apply has to notice
    // the new value by itself.
    data.apply();
    EXPECT_EQ(read_float(program, "scale"), 4.0f);

    // Another program with the same default-block layout.
    Program twin(default_block_vertex(), constant_fragment());
    // GL keeps uniform values per program object, so twin still has none of them. An equal layout
    // may spare the lookup, but the values must be sent again.
    twin.bind();
    data.apply();
    EXPECT_EQ(read_float(twin, "scale"), 4.0f);

    // A copy builds its own caches.
    ProgramData copy(data);
    // Changed after the copy was made and not applied: twin would read 8 below if the copy still
    // referred to the original's value.
    data.uniform("scale", 8.0f);
    copy.apply();
    EXPECT_EQ(read_float(twin, "scale"), 4.0f);
}

TEST_F(ProgramDataGL, ChangesForOtherProgramsWait)
{
    // One program uses scale and the other gain, so each ignores a value that the other needs.
    Program with_scale(default_block_vertex("scale"), constant_fragment());
    Program with_gain(default_block_vertex("gain"), constant_fragment());
    ProgramData data;
    data.uniform("scale", 1.0f);
    data.uniform("gain", 1.0f);
    with_scale.bind();
    data.apply();
    with_gain.bind();
    data.apply();
    // A change that the current program does not use is kept for the one that does.
    data.uniform("scale", 5.0f);
    data.apply();
    // If the apply for with_gain had marked the change to scale as done for every layout,
    // with_scale would still read 1 here.
    with_scale.bind();
    data.apply();
    EXPECT_EQ(read_float(with_scale, "scale"), 5.0f);
}

TEST_F(ProgramDataGL, TiedProgramRefusesOtherNames)
{
    Program program(default_block_vertex(), constant_fragment());
    ProgramData data(&program);
    data.uniform("scale", 1.0f);
    // The data owns the new value even though the call throws, so the test does not delete it.
    EXPECT_THROW(data.uniform("missing", new UniformScalar<float>(1)), key_error);
    EXPECT_EQ(data.get_uniform_names(), std::vector<std::string>{"scale"});

    // Copies and assignments alike are untied.
    ProgramData copy(data);
    // Tied before the assignment, so the assignment has to drop this tie and not just fail to copy
    // the other one.
    ProgramData assigned(&program);
    assigned = data;
    for (ProgramData *untied : {&copy, &assigned}) {
        untied->uniform("missing", 2.0f);
        EXPECT_EQ(untied->get_uniform_names(), (std::vector<std::string>{"missing", "scale"}));
    }
}

TEST_F(ProgramDataGL, ValuesBeyondSlot31)
{
    Program program(vertex_source("ATTRIBUTE vec4 vertex;\nuniform float late;\n"
                                  "void main() { gl_Position = vertex * late; }\n"),
                    constant_fragment());
    ProgramData data;
    // The 35 fillers outnumber the 32 bits of a Mask, so late, stored after them, has to be
    // tracked without a bit of its own.
    for (int i = 0; i < 35; ++i)
        data.uniform("filler" + std::to_string(i), i);
    data.uniform("late", 3.0f);
    program.bind();
    data.apply();
    EXPECT_EQ(read_float(program, "late"), 3.0f);
    data.uniform("late", 6.0f);
    data.apply();
    EXPECT_EQ(read_float(program, "late"), 6.0f);
    // A change to a value that the program does not use must leave late as it was.
    data.uniform("filler3", 1);
    data.apply();
    EXPECT_EQ(read_float(program, "late"), 6.0f);
}

TEST_F(ProgramDataGL, RemoveThenApply)
{
    Program program(default_block_vertex(), constant_fragment());
    ProgramData data;
    data.uniform("color", Color(1, 1, 1, 1));
    data.uniform("scale", 2.0f);
    program.bind();
    data.apply();
    // The upload list of the first apply holds plain pointers to the values, so a removal has to
    // invalidate it before the next apply.
    data.remove_uniform("color");
    data.apply(); // must not touch the removed value
    data.uniform("scale", 3.0f);
    data.apply();
    EXPECT_EQ(read_float(program, "scale"), 3.0f);
}

// With std140, diffuse lies at offset 0, shininess at 16, colors at 32 and 48, and the two columns
// of tail at 64 and 80, since array elements and matrix columns are spaced 16 bytes apart. That
// makes 96 bytes.
std::string material_block()
{
    return "layout(std140) uniform Material { vec4 diffuse; float shininess; vec4 colors[2]; "
           "mat2 tail; };\n";
}

std::string lit_vertex()
{
    return vertex_source(material_block() +
                         "layout(std140) uniform Light { vec4 position; };\n"
                         "uniform float scale;\nATTRIBUTE vec4 vertex;\n"
                         "void main() { gl_Position = vertex * scale * shininess + diffuse + "
                         "colors[1] + position + vec4(tail[1], 0.0, 0.0); }\n");
}

// Shares the Material block with lit_vertex but has no Light block and names its plain float
// differently, so only the block layout is common to both programs.
std::string unlit_vertex()
{
    return vertex_source(material_block() +
                         "uniform float other;\nATTRIBUTE vec4 vertex;\n"
                         "void main() { gl_Position = vertex * other * shininess + diffuse + "
                         "colors[0] + vec4(tail[0], 0.0, 0.0); }\n");
}

class ProgramDataBuffers : public ProgramDataGL {
protected:
    void SetUp() override
    {
        if (!Testing::has_uniform_blocks())
            GTEST_SKIP() << "no uniform buffers";
    }

    // Reads whatever is bound at the block's binding point now, so the data must have been applied
    // with this program before.
    static std::vector<std::uint8_t> block_bytes(const Program &program, const std::string &name)
    {
        return Testing::read_uniform_binding(
            static_cast<unsigned>(program.get_uniform_block_info(name).bind_point));
    }
};

TEST_F(ProgramDataBuffers, BlocksAreWrittenOnceAndShared)
{
    Program lit(lit_vertex(), constant_fragment());
    Program unlit(unlit_vertex(), constant_fragment());
    // The sharing checked below depends on equal layout hashes, so the test stops here if they
    // differ.
    ASSERT_EQ(lit.get_uniform_block_info("Material").layout_hash,
              unlit.get_uniform_block_info("Material").layout_hash);

    ProgramData data;
    data.uniform("diffuse", 1.0f, 2.0f, 3.0f, 4.0f);
    data.uniform("shininess", 0.5f);
    const float colors[] = {1, 1, 1, 1, 2, 2, 2, 2, 9, 9, 9, 9};
    data.uniform4_array("colors", 3, colors); // one more than declared
    const float tail[] = {5, 6, 7, 8};
    data.uniform_matrix2("tail", tail);
    data.uniform("position", 5.0f, 6.0f, 7.0f, 8.0f);
    data.uniform("scale", 2.0f);
    data.uniform("other", 3.0f);

    lit.bind();
    data.apply();
    const std::vector<std::uint8_t> material = block_bytes(lit, "Material");
    ASSERT_EQ(material.size(), 96u);
    EXPECT_EQ(value_at<float>(material, 12), 4.0f);
    EXPECT_EQ(value_at<float>(material, 16), 0.5f);
    EXPECT_EQ(value_at<float>(material, 48), 2.0f);
    // A third element of colors would fall on offset 64, where tail begins; tail's 5 must stand
    // there, not the surplus 9.
    EXPECT_EQ(value_at<float>(material, 64), 5.0f);
    EXPECT_EQ(value_at<float>(material, 80), 7.0f); // column 1 of tail at the matrix stride
    EXPECT_EQ(value_at<float>(block_bytes(lit, "Light"), 8), 7.0f);
    EXPECT_EQ(read_float(lit, "scale"), 2.0f);
    const Testing::IndexedBinding lit_material =
        Testing::uniform_binding(static_cast<unsigned>(lit.get_uniform_block_info("Material").bind_point));

    // Created after lit's blocks were filled, so those first writes are not counted.
    Testing::SubDataCounter writes;

    // The other program reads the same block from the same range.
    unlit.bind();
    data.apply();
    EXPECT_EQ(writes.get_count(), 0);
    const Testing::IndexedBinding unlit_material = Testing::uniform_binding(
        static_cast<unsigned>(unlit.get_uniform_block_info("Material").bind_point));
    // Same buffer and same offset, with no write in between: unlit was merely pointed at the range
    // that lit uses.
    EXPECT_EQ(unlit_material.buffer, lit_material.buffer);
    EXPECT_EQ(unlit_material.offset, lit_material.offset);
    EXPECT_EQ(read_float(unlit, "other"), 3.0f);

    // Only the block that holds the changed value is written again.
    data.uniform("position", 0.0f, 0.0f, 1.0f, 0.0f);
    lit.bind();
    data.apply();
    EXPECT_EQ(writes.get_count(), 1);
    EXPECT_EQ(value_at<float>(block_bytes(lit, "Light"), 8), 1.0f);
    // Nothing has changed since the last apply, so the count stays at 1.
    data.apply();
    EXPECT_EQ(writes.get_count(), 1);
    data.uniform("shininess", 0.25f);
    // Writes Material while lit is bound, the second write. The apply for unlit then finds the
    // shared block up to date and adds none.
    data.apply();
    unlit.bind();
    data.apply();
    EXPECT_EQ(writes.get_count(), 2);
    EXPECT_EQ(value_at<float>(block_bytes(unlit, "Material"), 16), 0.25f);
}

TEST_F(ProgramDataBuffers, DefaultAndBufferBlocksOfOneLayoutStayApart)
{
    // Location 0 of the default block and offset 0 of a buffer block, same name and type.
    Program plain(vertex_source("ATTRIBUTE vec4 vertex;\nuniform float a;\n"
                                "void main() { gl_Position = vertex * a; }\n"),
                  constant_fragment());
    Program buffered(vertex_source("layout(std140) uniform Block { float a; };\n"
                                   "ATTRIBUTE vec4 vertex;\n"
                                   "void main() { gl_Position = vertex * a; }\n"),
                     constant_fragment());
    // The two layouts can only be mistaken for each other if the plain uniform has location 0,
    // matching offset 0 in the block, and the driver chooses the location.
    if (plain.get_uniform_info("a").location != 0)
        GTEST_SKIP() << "the driver put the uniform elsewhere";
    // The caches are keyed by these hashes; with equal ones, a record made for a location could be
    // used for a buffer offset.
    EXPECT_NE(plain.get_uniform_block_info("").layout_hash,
              buffered.get_uniform_block_info("Block").layout_hash);

    ProgramData data;
    data.uniform("a", 2.0f);
    plain.bind();
    data.apply();
    EXPECT_EQ(read_float(plain, "a"), 2.0f);
    buffered.bind();
    data.apply();
    EXPECT_EQ(value_at<float>(block_bytes(buffered, "Block"), 0), 2.0f);
}

TEST_F(ProgramDataBuffers, ValuesLargerThanTheirMemberAreRefused)
{
    Program unlit(unlit_vertex(), constant_fragment());
    ProgramData data;
    // A 4x4 matrix of 16 floats for a mat2 member. Storing it succeeds because untied data knows
    // no types; the mismatch shows only when apply meets the block. Surplus array elements, by
    // contrast, are accepted.
    data.uniform("tail", Matrix());
    unlit.bind();
    EXPECT_THROW(data.apply(), std::out_of_range);
}

} // namespace
} // namespace Qor::GL
