/*
 * Checks the lighting environment without calling GL: the uniforms it writes into a ProgramData,
 * the fog arithmetic and the data file loader. Values are set directly or loaded from text, then
 * read back through the getters or, by uniform name, through the stored helpers. The refusal tests
 * also check that a rejected value leaves the earlier state as it was.
 */
#include "gl/render/lighting.h"

#include "datafile/data_error.h"
#include "gl/matrix.h"
#include "gl/programdata.h"
#include "gl/render/light.h"
#include "gl/testing/loadtext.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;

void load(Lighting &lighting, const std::string &text)
{
    Testing::load_text(Lighting::Loader(lighting), text);
}

// N must match the size of the stored uniform: the cast is to a reference, so another type throws
// std::bad_cast and fails the test. The values are copied into a vector so that they can be
// compared whole.
template <unsigned N>
LinAl::Vector<float, N> stored(const ProgramData &data, const std::string &name)
{
    const float *v =
        dynamic_cast<const UniformVector<float, N> &>(data.get_uniform(name)).get_value();
    LinAl::Vector<float, N> result;
    for (unsigned i = 0; i < N; ++i)
        result[i] = v[i];
    return result;
}

float stored_float(const ProgramData &data, const std::string &name)
{
    return dynamic_cast<const UniformScalar<float> &>(data.get_uniform(name)).get_value();
}

TEST(Lighting, DefaultShaderData)
{
    const Lighting lighting;
    ProgramData data;
    lighting.update_shader_data(data, Matrix());
    // With no lights attached, just these seven names are written, listed here in alphabetical
    // order.
    EXPECT_EQ(data.get_uniform_names(),
              (std::vector<std::string>{"ambient_color", "eye_sky_dir", "eye_zenith_dir",
                                        "fog_color", "fog_density", "horizon_limit",
                                        "sky_color"}));
    EXPECT_EQ(stored<4>(data, "ambient_color"), Vector4(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(stored<4>(data, "sky_color"), Vector4(1, 1, 1, 1));
    EXPECT_EQ(stored<4>(data, "fog_color"), Vector4(0, 0, 0, 0));
    EXPECT_EQ(stored_float(data, "fog_density"), 0);
    EXPECT_EQ(stored_float(data, "horizon_limit"), 0);
    EXPECT_EQ(stored<3>(data, "eye_zenith_dir"), Vector3(0, 0, 1));
    EXPECT_EQ(stored<3>(data, "eye_sky_dir"), Vector3(0, 0, 1));
}

TEST(Lighting, ZenithTurnsWithTheViewWithoutMovingOrNormalising)
{
    Lighting lighting;
    // Length 2 on purpose, to show that the zenith is not normalised: the scaling by 3 makes it 6,
    // and the translation does not touch a direction.
    lighting.set_zenith_direction(Vector3(0, 2, 0));
    Light lamp;
    lamp.set_position(Vector4(1, 0, 0, 1));
    lighting.attach(1, lamp);
    Matrix view = Matrix::translation(Vector3(0, 0, -5));
    // Applied to points before the translation: the lamp at x = 1 goes to 3 and then moves to z =
    // -5, as its w of 1 lets the translation in.
    view.scale(Vector3(3, 3, 3));
    ProgramData data;
    lighting.update_shader_data(data, view);
    EXPECT_EQ(stored<3>(data, "eye_zenith_dir"), Vector3(0, 6, 0));
    EXPECT_EQ(stored<3>(data, "eye_sky_dir"), Vector3(0, 6, 0));
    // Lights go under their own numbers; empty numbers write nothing.
    EXPECT_EQ(stored<4>(data, "light_sources[1].position"), Vector4(3, 0, -5, 1));
    EXPECT_THROW(data.get_uniform("light_sources[0].position"), std::exception);
}

TEST(Lighting, FogDensityFromHalfDistance)
{
    // Fog falls off as exp(-density * distance), so half strength needs density = ln 2 / distance:
    // 0.6931 / 10 = 0.0693. Distance 0 gives infinity, which is accepted.
    const struct {
        float half_distance, density;
    } cases[] = {{10, 0.0693147f}, {1, 0.6931472f}, {0, std::numeric_limits<float>::infinity()}};
    for (const auto &c : cases) {
        Lighting lighting;
        lighting.set_fog_half_distance(c.half_distance);
        EXPECT_FLOAT_EQ(lighting.get_fog_density(), c.density) << c.half_distance;
    }
    Lighting lighting;
    lighting.set_fog_density(0.5f);
    // Both give a density below 0: -2 gives about -0.35 and -0.0 gives minus infinity. The refusal
    // carries the name of set_fog_density, which does the check.
    for (float half_distance : {-2.0f, -0.0f}) {
        try {
            lighting.set_fog_half_distance(half_distance);
            ADD_FAILURE() << half_distance;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Lighting::set_fog_density");
        }
    }
    EXPECT_THROW(lighting.set_fog_density(-1), std::invalid_argument);
    // The refused calls left the density set before them.
    EXPECT_EQ(lighting.get_fog_density(), 0.5f);
    // No fog.
    lighting.set_fog_density(0);
    EXPECT_EQ(lighting.get_fog_density(), 0.0f);
}

TEST(Lighting, LoaderReadsDegreesLinearColoursAndOwnLights)
{
    Lighting lighting;
    load(lighting, "ambient 0.1 0.2 0.3;\n"
                   "sky_color 0.5 0.5 1;\n"
                   "zenith_direction 0 1 0;\n"
                   "horizon_angle 90;\n"
                   "fog_color 0.5 0.5 0.5;\n"
                   "fog_half_distance 10;\n"
                   "light 0 { diffuse 1 0 0; };\n"
                   "light 3 { position 0 0 1 1; };\n");
    // Colours arrive as written, with no sRGB decoding, and with alpha 1.
    EXPECT_EQ(lighting.get_ambient(), Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(lighting.get_sky_color(), Color(0.5f, 0.5f, 1, 1));
    EXPECT_EQ(lighting.get_zenith_direction(), Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(lighting.get_horizon_angle(), 1.5707964f);
    EXPECT_EQ(lighting.get_fog_color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(lighting.get_fog_density(), 0.0693147f);
    // The count is the highest number plus one, so lights 0 and 3 make 4, with null for 1 and 2.
    EXPECT_EQ(lighting.get_n_lights(), 4u);
    ASSERT_NE(lighting.get_attached_light(0), nullptr);
    EXPECT_EQ(lighting.get_attached_light(0)->get_diffuse(), Color(1, 0, 0, 1));
    EXPECT_EQ(lighting.get_attached_light(2), nullptr);
    EXPECT_EQ(lighting.get_attached_light(3)->get_position(), Vector4(0, 0, 1, 1));
    EXPECT_EQ(lighting.get_attached_light(9), nullptr);

    ProgramData data;
    lighting.update_shader_data(data, Matrix());
    // The limit is passed on as the angle in radians: 90 degrees is pi / 2.
    EXPECT_FLOAT_EQ(stored_float(data, "horizon_limit"), 1.5707964f);

    // Beyond the attached numbers, so it does nothing. Detaching 3 then leaves a null entry and
    // the count at 4.
    lighting.detach(7);
    lighting.detach(3);
    EXPECT_EQ(lighting.get_attached_light(3), nullptr);
    EXPECT_EQ(lighting.get_n_lights(), 4u);
}

TEST(Lighting, LoaderRefusesBadStatements)
{
    // Negative fog values, light numbers outside 0 to 255, a bad value inside a light's block, a
    // missing argument and unknown keywords, both inside a light and outside.
    for (const char *text : {"fog_density -1;", "fog_half_distance -5;", "light 256 { };",
                             "light -1 { };", "light 0 { spot_cutoff 120; };", "ambient 1 1;",
                             "light 0 { glow 1; };", "sky 1 1 1;"}) {
        SCOPED_TRACE(text);
        Lighting lighting;
        // Differs from the default of 0, so a refused fog statement that still changed the density
        // would show.
        lighting.set_fog_density(0.25f);
        EXPECT_THROW(load(lighting, text), DataFile::data_error);
        EXPECT_EQ(lighting.get_fog_density(), 0.25f);
        EXPECT_EQ(lighting.get_n_lights(), 0u) << "a light that failed to load is not attached";
    }
}

} // namespace
} // namespace Qor::GL
