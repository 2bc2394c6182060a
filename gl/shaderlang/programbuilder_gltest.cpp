/*
 * Checks on a live GL context that programs made from standard features link, keep within the
 * context's limits and draw the right colours. The tests turn feature letters or custom
 * definitions into StandardFeatures, hand these to Program or ProgramBuilder and look at the link
 * state, the locations or the error. For the limit on varyings, features_with_varyings generates
 * shaders of a chosen size and add_shaders_error tells whether they are refused. LitQuad goes on
 * to draw with a program and compares one pixel with a colour computed on the CPU. What is
 * expected often depends on is_legacy, as legacy programs read the built-in attributes and
 * uniforms.
 */
#include "gl/shaderlang/programbuilder.h"

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/buffer.h"
#include "gl/color.h"
#include "gl/matrix.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/shaderlang/featureletters.h"
#include "gl/shaderlang/invalid_variable_definition.h"
#include "gl/testing/drawing.h"
#include "gl/vertexarray.h"
#include "gl/vertexarrayobject.h"
#include "io/memory.h"
#include "strings/formatter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::features_from_letters;

// Gives a colour a fixed channel order, for indexing by channel and for GL calls that take four
// floats. Where data() is called on the returned temporary, the pointer holds until the end of
// that statement.
std::array<float, 4> rgba(const Color &color)
{
    return {color.r, color.g, color.b, color.a};
}

// A default-constructed StandardFeatures picks the mode, and the tests pass it on explicitly to
// the features they make.
bool is_legacy()
{
    return StandardFeatures().legacy;
}

TEST(StandardPrograms, FeatureCombinationsLink)
{
    const struct {
        const char *letters;
        unsigned lights;
        unsigned clip_planes;
    } cases[] = {
        {"", 1, 1},      {"t", 1, 1},      {"m", 1, 1},     {"tm", 1, 1},
        {"f", 1, 1},     {"tf", 1, 1},     {"e", 1, 1},     {"ts", 1, 1},
        {"l", 1, 1},     {"ml", 1, 1},     {"tml", 2, 1},   {"mlp", 3, 1},
        {"mly", 2, 1},   {"mlyp", 1, 1},   {"mlpn", 2, 1},  {"tmlpn", 1, 1},
        {"mls", 2, 1},   {"tmls", 1, 1},   {"mle", 1, 1},   {"mlpe", 2, 1},
        {"mlype", 3, 1}, {"tmlpne", 2, 1}, {"mlf", 4, 1},   {"tmlypnfse", 2, 1},
        {"c", 1, 1},     {"mc", 1, 4},     {"tmlpc", 2, 2}, {"tmlypnfsec", 3, 3},
    };
    const bool legacy = is_legacy();
    for (const auto &c : cases) {
        SCOPED_TRACE(format("%s, %d lights, %d clip planes", c.letters, c.lights, c.clip_planes));
        const StandardFeatures features =
            features_from_letters(c.letters, legacy, c.lights, c.clip_planes);
        // GLSL before 1.30 has no clip distances.
        if (legacy && features.clipping) {
            // Even a single clip plane exceeds what such a context holds, so the limit check
            // refuses the features and there is no program left to examine.
            EXPECT_THROW(Program{features}, std::out_of_range);
            continue;
        }
        // This constructor links as well, unlike create_program, which leaves the link to its
        // caller.
        Program program(features);
        EXPECT_TRUE(program.is_linked());
        EXPECT_EQ(program.uses_legacy_variables(), legacy);
        // Legacy programs take the position from the built-in attribute, so there is no location
        // of their own to ask for.
        if (!legacy) {
            EXPECT_EQ(program.get_attribute_location("vertex"), 0);
        }
    }
}

TEST(StandardPrograms, BuilderLeavesTheLinkToTheCaller)
{
    // A normal map reads texture coordinates without a texture.
    for (const char *letters : {"tmlpn", "mlpn"}) {
        SCOPED_TRACE(letters);
        const StandardFeatures features = features_from_letters(letters, is_legacy(), 2);
        const std::unique_ptr<Program> program = ProgramBuilder(features).create_program();
        EXPECT_FALSE(program->is_linked());
        EXPECT_EQ(program->get_shaders().size(), 2u);
        // Locations and uniform information exist only after the link, so the queries below must
        // follow it.
        program->link();
        // These two are expected at the same locations in both modes, while normal and texcoord
        // are looked up by name just outside legacy mode.
        EXPECT_EQ(program->get_attribute_location("tangent"), 4);
        EXPECT_EQ(program->get_attribute_location("binormal"), 5);
        if (!features.legacy) {
            EXPECT_EQ(program->get_attribute_location("normal"), 2);
            EXPECT_EQ(program->get_attribute_location("texcoord"), 8);
            // With two lights, index 1 is the last element. A member of an array of structs is
            // reported by itself, hence an array size of 1 and not 2.
            EXPECT_EQ(program->get_uniform_info("light_sources[1].diffuse").array_size, 1u);
        }
    }
}

TEST(StandardPrograms, ArraysMustFitTheContext)
{
    const bool legacy = is_legacy();
    // The counts are far above what a context offers, so the test need not know the actual limits.
    EXPECT_THROW(Program(features_from_letters("ml", legacy, 100000)), std::out_of_range);
    EXPECT_THROW(Program(features_from_letters("c", legacy, 1, 1000)), std::out_of_range);
    StandardFeatures features(legacy);
    // The size is read from the type: 100000000 elements of four components make 400 million
    // components.
    features.custom = "fragment vec4 frag_color = w[i]; uniform vec4[100000000] w;";
    EXPECT_THROW(Program{features}, std::out_of_range);
    // Zero lights make an array of nothing.
    EXPECT_THROW(Program(features_from_letters("ml", legacy, 0)), invalid_variable_definition);
}

// The error of adding the shaders, empty when they are added; a refused program gets none.
std::string add_shaders_error(const StandardFeatures &features)
{
    // Declared outside the try block so that the handler can still look at its shaders.
    Program program;
    try {
        // The handler takes std::exception, which covers both the out_of_range of the array limits
        // and the compile_error of the varyings. Callers tell them apart by the text.
        ProgramBuilder(features).add_shaders(program);
    } catch (const std::exception &e) {
        EXPECT_TRUE(program.get_shaders().empty()) << e.what();
        return e.what();
    }
    return std::string();
}

// Vectors and scalars computed in the vertex stage, each passed on to the fragment stage and
// added to the colour.
StandardFeatures features_with_varyings(StandardFeatures features, unsigned vectors,
                                        unsigned scalars = 0, const char *color = "vec4(0.0)")
{
    // With two vectors and one scalar the colour becomes vec4(0.0)+passed0+passed1+vec4(scalar0),
    // which needs 4+4+1 = 9 varying components besides those that the colour argument brings in.
    std::string sum = color;
    std::string definitions;
    for (unsigned i = 0; i < vectors; ++i) {
        // The factor differs for each i, so no two passed values are equal.
        definitions += format("vertex vec4 passed%d = vertex*%d.0;\n", i, i + 1);
        sum += format("+passed%d", i);
    }
    for (unsigned i = 0; i < scalars; ++i) {
        definitions += format("vertex float scalar%d = vertex.x*%d.0;\n", i, i + 1);
        sum += format("+vec4(scalar%d)", i);
    }
    // frag_color has to come first: a custom name missing from the table is resolved only if a
    // definition before it refers to it.
    features.custom = format("fragment vec4 frag_color = %s;\n%s", sum, definitions);
    return features;
}

TEST(StandardPrograms, VaryingsMustFitTheContext)
{
    const bool legacy = is_legacy();
    const struct {
        const char *name;
        // Makes the features for a given size, so that sets growing by lights and the one growing
        // by custom vectors share the same search.
        std::function<StandardFeatures(unsigned)> features;
    } cases[] = {
        {"ml", [legacy](unsigned n) { return features_from_letters("ml", legacy, n); }},
        {"tmlypnfse",
         [legacy](unsigned n) { return features_from_letters("tmlypnfse", legacy, n); }},
        {"custom",
         [legacy](unsigned n) { return features_with_varyings(StandardFeatures(legacy), n); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This check and the next establish what the search relies on: 1 is accepted and 100 is
        // refused.
        EXPECT_EQ(add_shaders_error(c.features(1)), "");
        // Drivers crash on this many.
        EXPECT_NE(add_shaders_error(c.features(100)), "");
        unsigned accepted = 1;
        unsigned refused = 100;
        // Bisection that keeps accepted at a size that passed and refused at one that failed,
        // until they are neighbours. From 1 and 100 the middle is 50; if that is refused, the next
        // is 25. Seven steps are enough for the 99 sizes between.
        while (refused - accepted > 1) {
            const unsigned middle = (accepted + refused) / 2;
            (add_shaders_error(c.features(middle)).empty() ? accepted : refused) = middle;
        }
        SCOPED_TRACE(format("%d accepted", accepted));
        // Passing the builder's own count is not sufficient; the driver must also link the largest
        // accepted size.
        EXPECT_TRUE(Program(c.features(accepted)).is_linked());
        const std::string error = add_shaders_error(c.features(refused));
        // Fixed-function lights run out first.
        if (legacy && c.features(1).lighting) {
            // The text of this out_of_range is just the name of the function, so there are no
            // counts to compare.
            EXPECT_EQ(error, "ProgramBuilder::add_shaders");
            continue;
        }
        // refused is at least 2 here, so the plural "lights" fits. The custom set has no lighting,
        // and its message must lack this part.
        const std::string lights =
            c.features(1).lighting ? format(", [0-9]+ of them for %d lights", refused) : "";
        EXPECT_THAT(error, testing::MatchesRegex("the shaders need [0-9]+ varying components" +
                                                 lights + ", the context has [0-9]+"));
    }
}

// The boundary is the context's own limit: outputs that fill it exactly link, and one component
// more is refused.
TEST(StandardPrograms, VaryingsMayFillTheContextsLimit)
{
    const StandardFeatures plain(is_legacy());
    // A hundred vectors need 400 components. The refusal is provoked to read the context's limit
    // out of its message.
    const std::string error = add_shaders_error(features_with_varyings(plain, 100));
    unsigned limit = 0;
    // The count needed is skipped with %*u, which sscanf leaves out of its result, so 1 means that
    // the limit was read. The assertion ends the test otherwise, as a limit of 0 would make the
    // sizes below meaningless.
    ASSERT_EQ(std::sscanf(error.c_str(),
                          "the shaders need %*u varying components, the context has %u", &limit),
              1)
        << error;
    // Vectors fill the limit in fours and scalars take the rest: a limit of 62 gives 15 vectors
    // and 2 scalars, 15*4+2 = 62. One more scalar then makes 63.
    EXPECT_TRUE(Program(features_with_varyings(plain, limit / 4, limit % 4)).is_linked());
    EXPECT_THAT(add_shaders_error(features_with_varyings(plain, limit / 4, limit % 4 + 1)),
                testing::StartsWith(format("the shaders need %d varying components,", limit + 1)));
}

// The message names the lights' share of the components apart, also when the lights are not
// what fills the limit.
TEST(StandardPrograms, VaryingLimitMessagesCountTheLightsShare)
{
    const StandardFeatures lit = features_from_letters("ml", is_legacy(), 1);
    // Forty vectors make 160 components. With a constant colour nothing refers to the lights, so
    // the message leaves them out although lighting is on. With incoming_color the light values
    // are passed on too and raise the total above 160.
    const struct {
        const char *color;
        const char *error;
    } cases[] = {
        {"vec4(0.0)", "the shaders need 160 varying components, the context has [0-9]+"},
        {"incoming_color",
         "the shaders need 1[0-9][0-9] varying components, [1-9] of them for 1 light, the "
         "context has [0-9]+"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.color);
        // Relies on a context limit below 160, since otherwise the shaders are accepted and the
        // error is empty.
        EXPECT_THAT(add_shaders_error(features_with_varyings(lit, 40, 0, c.color)),
                    testing::MatchesRegex(c.error));
    }
}

// The error of loading a program file, empty when it loads and links.
std::string load_program(const std::string &text)
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    // The name given here appears with the line number at the start of messages, as in
    // "test.prog:3: ".
    DataFile::Parser parser(memory, "test.prog");
    Program program;
    try {
        // Just data_error is caught, so errors in custom definitions and from add_shaders must
        // arrive as that type; another exception fails the test.
        Program::Loader(program).load(parser);
    } catch (const DataFile::data_error &e) {
        return e.what();
    }
    // Tells a load that raised no error but left the program unlinked from a success.
    return program.is_linked() ? std::string() : "not linked";
}

TEST(StandardPrograms, ProgramFilesNameStandardFeatures)
{
    EXPECT_EQ(load_program("standard\n{\n\tlighting true;\n\tmaterial true;\n\tmax_lights 2;\n"
                           "\tnormalmap true;\n};\n"),
              "");
    // The second member is a part to be found in the message. The misspelt "lightning" stands on
    // the third line of its text. A max_lights of -1 gets through the loader and is refused by the
    // limit check in add_shaders.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"standard\n{\n\tlightning true;\n};\n", "test.prog:3: "},
        {"standard { custom \"vertex vec4 v\"; };", "(vertex vec4 v)"},
        {"standard { custom \"fragment vec4 frag_color = frag_color;\"; };",
         "(circular definition of frag_color)"},
        {"standard { lighting true; max_lights -1; };", "(ProgramBuilder::add_shaders)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = load_program(c.text);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A lit material seen face on, lit by directional lights: its colour is the ambient term plus
// each light's diffuse colour weighted by the cosine of its angle to the normal.
class LitQuad : public testing::Test {
protected:
    // The direction points from the surface to the light and need not have unit length.
    struct Light {
        float direction[3];
        Color diffuse;
    };

    // Draws the quad with a program for count lights and leaves the result in the framebuffer for
    // read_pixel. count must be at least 1, as a light array of size zero is refused.
    void render(const Light *lights, unsigned count)
    {
        StandardFeatures features = features_from_letters("ml", is_legacy(), count);
        Program program(features);
        program.bind();
        // Its uniform buffer must outlive the draw.
        ProgramData data;
        // Legacy shaders read lights and material from the fixed-function state, the others from
        // uniforms set by name.
        if (features.legacy) {
            set_fixed_function_lights(lights, count);
        } else {
            data = uniforms(lights, count);
            data.apply();
        }

        Buffer buffer(ARRAY_BUFFER);
        // The inner parentheses join both formats with the comma operator into one constructor
        // argument.
        VertexArray quad((VERTEX3, NORMAL3));
        quad.use_buffer(&buffer);
        {
            // The enclosing block ends the loader before the array is applied or uploaded.
            VertexArray::Loader builder(quad);
            // Given once ahead of the vertices, this normal serves for all six of them and faces
            // the viewer.
            builder.normal(0, 0, 1);
            // The first pass gives the corners (1,1), (-1,1), (1,-1), the second (-1,-1), (1,-1),
            // (-1,1). The two counter-clockwise triangles share a diagonal and, with identity
            // matrices, fill the viewport.
            for (float corner : {-1.0f, 1.0f}) {
                builder.vertex(-corner, -corner, 0);
                builder.vertex(corner, -corner, 0);
                builder.vertex(-corner, corner, 0);
            }
        }
        // Declared out here so that the object lives until the draw is done.
        std::unique_ptr<VertexArrayObject> object;
        if (features.legacy) {
            quad.apply(true);
        } else {
            quad.update_buffer();
            object = std::make_unique<VertexArrayObject>();
            object->set_vertex_array(quad);
            object->bind();
        }
        glViewport(0, 0, 64, 64);
        Testing::clear_to_black();
        Testing::draw_arrays(GL_TRIANGLES, 0, 6);
        // Unbound before the object is destroyed at the end of the function.
        if (object)
            VertexArrayObject::unbind();
    }

    // Computes the pixel as the shaders should. For the light at (1,0,1) the cosine is 0.707, so
    // green is 0.1*0.5 + 0.707*0.4*0.8 = 0.276, which becomes 70 of 255.
    Testing::Rgb expected(const Light *lights, unsigned count) const
    {
        Testing::Rgb rgb;
        for (unsigned channel = 0; channel < 3; ++channel) {
            float value = rgba(ambient)[channel] * rgba(material_ambient)[channel];
            for (unsigned i = 0; i < count; ++i) {
                const float *d = lights[i].direction;
                // Dividing by the length normalises the direction. The lower bound of 0 keeps a
                // light behind the surface from subtracting.
                const float cosine = std::max(d[2] / std::hypot(d[0], d[1], d[2]), 0.0f);
                value +=
                    cosine * rgba(lights[i].diffuse)[channel] * rgba(material_diffuse)[channel];
            }
            // Sums above 1 saturate as they do in the framebuffer, which also keeps the conversion
            // to eight bits in range.
            rgb[channel] = static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255));
        }
        return rgb;
    }

    // A difference of 2 out of 255 is allowed per channel for rounding in the shader and the
    // framebuffer.
    static void expect_near(const Testing::Rgb &actual, const Testing::Rgb &wanted)
    {
        for (unsigned channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(actual[channel], wanted[channel], 2) << "channel " << channel;
    }

    const Color ambient{0.1f, 0.1f, 0.1f};
    const Color material_ambient{1.0f, 0.5f, 1.0f};
    const Color material_diffuse{1.0f, 0.8f, 0.6f};

private:
    // Names as the built-in interface module declares them.
    ProgramData uniforms(const Light *lights, unsigned count) const
    {
        ProgramData data;
        // Identity matrices make object, eye and clip space coincide, so directions and corners
        // can be used as written.
        const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        data.uniform("eye_obj_matrix", Matrix());
        data.uniform_matrix3("eye_obj_normal_matrix", identity3);
        data.uniform("projection_matrix", Matrix());
        data.uniform("ambient_color", ambient);
        data.uniform("material.ambient", material_ambient);
        data.uniform("material.diffuse", material_diffuse);
        for (unsigned i = 0; i < count; ++i) {
            const float *d = lights[i].direction;
            // A w of 0 marks the position as a direction, that is, a light at infinity.
            data.uniform(format("light_sources[%d].position", i), d[0], d[1], d[2], 0.0f);
            data.uniform(format("light_sources[%d].diffuse", i), lights[i].diffuse);
        }
        return data;
    }

    // Sets the same values through fixed-function state. Lights are not enabled, because a shader
    // reads their parameters regardless. GL transforms GL_POSITION by the modelview matrix current
    // at the call, so the expected colours presume the identity there.
    void set_fixed_function_lights(const Light *lights, unsigned count) const
    {
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba(ambient).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, rgba(material_ambient).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba(material_diffuse).data());
        for (unsigned i = 0; i < count; ++i) {
            const float *d = lights[i].direction;
            const float position[4] = {d[0], d[1], d[2], 0.0f};
            glLightfv(GL_LIGHT0 + i, GL_POSITION, position);
            glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, rgba(lights[i].diffuse).data());
        }
    }
};

TEST_F(LitQuad, LightsAddUp)
{
    // Each light lights one channel at another angle.
    const Light lights[] = {
        {{0, 0, 1}, Color(0.3f, 0, 0)},
        {{1, 0, 1}, Color(0, 0.4f, 0)},
        {{0, -1, 2}, Color(0, 0, 0.5f)},
    };
    // Two lights leave blue at its ambient 0.1; the third adds 0.894*0.5*0.6 = 0.268 to it. A sum
    // that stops early or runs too far therefore shows in the blue channel.
    for (unsigned count : {2u, 3u}) {
        SCOPED_TRACE(format("%d lights", count));
        render(lights, count);
        expect_near(Testing::read_pixel(32, 32), expected(lights, count));
    }
}

} // namespace
} // namespace Qor::GL
