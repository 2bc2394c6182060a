/*
 * Tests the stored values, refusals, placement matrix, shader uniforms and text loading of Light.
 * No test binds a light to a GL light, so the setters have no unit to write to and everything is
 * checked through getters and ProgramData. The refusal tests share one pattern: set a known state,
 * make the bad call, compare the message, then check that the state is still there.
 */
#include "gl/render/light.h"

#include "datafile/data_error.h"
#include "gl/programdata.h"
#include "gl/testing/loadtext.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;

// Runs the text through a temporary Loader that writes straight into the light; a bad statement
// comes out as DataFile::data_error.
void load(Light &light, const std::string &text)
{
    Testing::load_text(Light::Loader(light), text);
}

// The cast to a reference throws std::bad_cast if the uniform was stored with another type or
// size, so the type is tested along with the values.
Vector4 stored_vector4(const ProgramData &data, const std::string &name)
{
    const float *v =
        dynamic_cast<const UniformVector<float, 4> &>(data.get_uniform(name)).get_value();
    return Vector4(v[0], v[1], v[2], v[3]);
}

// Degrees go in and radians are stored. 90.001 becomes about 1.57081, just over pi/2, and is
// refused, while 180 passes as the value for no cone.
TEST(Light, SpotCutoffAcceptsAConeUpToARightAngleOrNone)
{
    const struct {
        float degrees;
        bool accepted;
    } cases[] = {{0, true}, {90, true}, {90.001f, false}, {95, false}, {179, false},
                 {180, true}, {181, false}, {-1, false}};
    for (const auto &c : cases) {
        Light light;
        // A start value unlike any in the table, so that a refused call that still stored
        // something would show.
        light.set_spot_cutoff_degrees(30);
        const float before = light.get_spot_cutoff();
        if (c.accepted) {
            light.set_spot_cutoff_degrees(c.degrees);
            EXPECT_FLOAT_EQ(light.get_spot_cutoff(), c.degrees / 57.29577951308232f);
            continue;
        }
        try {
            light.set_spot_cutoff_degrees(c.degrees);
            // ADD_FAILURE records the failure and carries on, so the check after the try block
            // still runs.
            ADD_FAILURE() << c.degrees << " accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Light::set_spot_cutoff");
        }
        EXPECT_EQ(light.get_spot_cutoff(), before);
    }
    Light light;
    light.set_spot_cutoff_degrees(180);
    // Compared exactly, not nearly: a float beside pi would not count as no cone.
    EXPECT_EQ(light.get_spot_cutoff(), std::numbers::pi_v<float>);
    // Moves away from pi first, or disable_spot_cutoff could do nothing and still pass.
    light.set_spot_cutoff(1);
    light.disable_spot_cutoff();
    EXPECT_EQ(light.get_spot_cutoff(), std::numbers::pi_v<float>);

    // The range of fixed-function GL, which refuses others silently.
    light.set_spot_exponent(0);
    light.set_spot_exponent(128);
    // One value past each end, and NaN, which a plain pair of range comparisons would let through.
    // The exponent must stay at the 128 set just before.
    for (float refused : {-0.5f, 128.5f, NAN}) {
        EXPECT_THROW(light.set_spot_exponent(refused), std::invalid_argument) << refused;
        EXPECT_EQ(light.get_spot_exponent(), 128);
    }
}

TEST(Light, VectorsWithoutDirectionAreRefusedBeforeAnythingChanges)
{
    Light light;
    // A positional light, so w is not 0, and this call builds the placement that every case is
    // compared with.
    light.set_position(Vector4(1, 2, 3, 1));
    const Matrix placement = light.get_matrix();
    Matrix no_position;
    // Element 15 is the w of the fourth column. Clearing it in the identity leaves a position of
    // (0, 0, 0, 0), which is finite but names neither a place nor a direction.
    no_position[15] = 0;
    auto spot_direction = [](Vector3 d) {
        return [d](Light &l) { l.set_spot_direction(d); };
    };
    // The setter name is also the expected exception text. An infinite w is refused although x, y
    // and z alone would give a direction, and a scale of 0 along z leaves the third column without
    // one.
    const struct {
        const char *setter;
        std::function<void(Light &)> change;
    } cases[] = {
        {"Light::set_position", [](Light &l) { l.set_position(Vector4(0, 0, 0, 0)); }},
        {"Light::set_spot_direction", spot_direction(Vector3(0, 0, 0))},
        // Too short to normalise in floats.
        {"Light::set_spot_direction", spot_direction(Vector3(1e-30f, 0, 0))},
        {"Light::set_spot_direction", spot_direction(Vector3(NAN, 0, 1))},
        {"Light::set_spot_direction", spot_direction(Vector3(INFINITY, 0, 0))},
        {"Light::set_position", [](Light &l) { l.set_position(Vector4(0, -INFINITY, 0, 0)); }},
        {"Light::set_position", [](Light &l) { l.set_position(Vector4(NAN, 0, 0, 1)); }},
        {"Light::set_position", [](Light &l) { l.set_position(Vector4(0, 0, 1, INFINITY)); }},
        {"Light::set_matrix", [](Light &l) { l.set_matrix(Matrix::scaling(Vector3(1, 1, 0))); }},
        {"Light::set_matrix", [&](Light &l) { l.set_matrix(no_position); }},
        {"Light::set_matrix",
         [](Light &l) { l.set_matrix(Matrix::translation(Vector3(0, INFINITY, 0))); }},
    };
    for (const auto &c : cases) {
        try {
            c.change(light);
            ADD_FAILURE() << c.setter << " accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.setter);
        }
        // All cases share one light, so each must leave position, spot direction and placement
        // untouched, including set_matrix, which changes all three.
        EXPECT_EQ(light.get_position(), Vector4(1, 2, 3, 1));
        EXPECT_EQ(light.get_spot_direction(), Vector3(0, 0, -1));
        EXPECT_EQ(light.get_matrix(), placement);
    }
    // A light at the origin has a place; only a direction of nothing is refused.
    light.set_position(Vector4(0, 0, 0, 1));
    EXPECT_TRUE(LinAl::is_finite(light.get_matrix()));
}

// Huge components whose squared length overflows floats still give a direction.
TEST(Light, HugeVectorsAreDirections)
{
    Light sun;
    // 1e20 squared is 1e40, beyond the float maximum of about 3.4e38. The position is kept as
    // given; only the derived direction has unit length.
    sun.set_position(Vector4(0, 1e20f, 0, 0));
    EXPECT_EQ(sun.get_position(), Vector4(0, 1e20f, 0, 0));
    EXPECT_EQ(sun.get_matrix().column(2), Vector4(0, 1, 0, 0));
    EXPECT_TRUE(LinAl::is_finite(sun.get_matrix()));

    Light spot;
    spot.set_position(Vector4(1, 2, 3, 1));
    spot.set_spot_direction(Vector3(0, 3e19f, 0));
    EXPECT_EQ(spot.get_spot_direction(), Vector3(0, 1, 0));
    // Here even the length, about 4.24e38, does not fit a float, so taking the root in a wider
    // type and storing it as float would not be enough.
    spot.set_spot_direction(Vector3(-3e38f, 0, 3e38f));
    EXPECT_NEAR(spot.get_spot_direction().x(), -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(spot.get_spot_direction().z(), std::sqrt(0.5f), 1e-6f);
    EXPECT_TRUE(LinAl::is_finite(spot.get_matrix()));

    Light far;
    // 1e30 still fits a float, so the loader accepts it; 1e39 in the Loader test does not.
    load(far, "position 1e30 0 0 0;");
    EXPECT_EQ(far.get_matrix().column(2), Vector4(1, 0, 0, 0));
    EXPECT_TRUE(LinAl::is_finite(far.get_matrix()));
}

TEST(Light, PlacementFollowsPositionAndDirection)
{
    Light fresh;
    // The constructor does not call update_matrix, so a new light has the default placement, not
    // one built from its position (0, 0, 1, 0).
    EXPECT_EQ(fresh.get_matrix(), Matrix());
    // The first rebuild of a light whose position was never set; it relies on the default
    // direction_ not being zero.
    fresh.set_spot_direction(Vector3(0, 0, -2));
    EXPECT_TRUE(LinAl::is_finite(fresh.get_matrix()));
    EXPECT_EQ(fresh.get_spot_direction(), Vector3(0, 0, -1));

    Light sun;
    // A sun overhead shines down along (0, -1, 0), and the third column is the opposite. The
    // fourth keeps the length 10 and w 0.
    sun.set_position(Vector4(0, 10, 0, 0));
    EXPECT_EQ(sun.get_matrix().column(2), Vector4(0, 1, 0, 0));
    EXPECT_EQ(sun.get_matrix().column(3), Vector4(0, 10, 0, 0));

    // A turned and moved spot light: it shines along minus the third column.
    Light spot;
    Matrix placement = Matrix::translation(Vector3(1, 2, 3));
    // A quarter turn about x takes the z axis to (0, -1, 0), so the light shines along (0, 1, 0).
    placement.rotate(std::numbers::pi_v<float> / 2, Vector3(1, 0, 0));
    spot.set_matrix(placement);
    EXPECT_EQ(spot.get_position(), Vector4(1, 2, 3, 1));
    EXPECT_NEAR(spot.get_spot_direction().y(), 1, 1e-6f);
    const Matrix &rebuilt = spot.get_matrix();
    EXPECT_EQ(rebuilt.column(3), Vector4(1, 2, 3, 1));
    EXPECT_NEAR(rebuilt.column(2).y(), -1, 1e-6f);
    // The columns are rebuilt by cross products and must come out perpendicular.
    EXPECT_NEAR(LinAl::dot(rebuilt.column(0), rebuilt.column(1)), 0, 1e-6f);
}

TEST(Light, ShaderDataInEyeCoordinates)
{
    // Moves by 5 along x: (1, 2, 3, 1) becomes (6, 2, 3, 1), while the directional light with w 0
    // stays the same.
    const Matrix view = Matrix::translation(Vector3(5, 0, 0));
    const struct {
        Vector4 position, written_identity, written_moved;
    } cases[] = {{Vector4(0, 0, 1, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 1, 0)},
                 {Vector4(1, 2, 3, 1), Vector4(1, 2, 3, 1), Vector4(6, 2, 3, 1)}};
    for (const auto &c : cases) {
        Light light;
        light.set_position(c.position);
        light.set_diffuse(Color(0.5f, 0.25f, 1, 1));
        ProgramData data;
        light.update_shader_data(data, Matrix(), 2);
        // Listed alphabetically, although the light writes its position first.
        EXPECT_EQ(data.get_uniform_names(),
                  (std::vector<std::string>{"light_sources[2].diffuse", "light_sources[2].position",
                                            "light_sources[2].specular"}));
        EXPECT_EQ(stored_vector4(data, "light_sources[2].position"), c.written_identity);
        EXPECT_EQ(stored_vector4(data, "light_sources[2].diffuse"), Vector4(0.5f, 0.25f, 1, 1));
        EXPECT_EQ(stored_vector4(data, "light_sources[2].specular"), Vector4(1, 1, 1, 1));
        // Writing the same names again must replace the earlier values.
        light.update_shader_data(data, view, 2);
        EXPECT_EQ(stored_vector4(data, "light_sources[2].position"), c.written_moved);
    }
}

TEST(Light, Loader)
{
    Light light;
    // Every keyword once. The direction of length 4 is stored with length 1, 45 degrees as pi/4,
    // and the colours gain alpha 1.
    load(light, "diffuse 1 0.5 0;\n"
                "specular 0 0 1;\n"
                "position 1 2 3 1;\n"
                "spot_direction 0 -4 0;\n"
                "spot_exponent 2;\n"
                "spot_cutoff 45;\n"
                "attenuation 1 0.5 0.25;\n");
    EXPECT_EQ(light.get_diffuse(), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(light.get_specular(), Color(0, 0, 1, 1));
    EXPECT_EQ(light.get_position(), Vector4(1, 2, 3, 1));
    EXPECT_EQ(light.get_spot_direction(), Vector3(0, -1, 0));
    EXPECT_EQ(light.get_spot_exponent(), 2);
    EXPECT_FLOAT_EQ(light.get_spot_cutoff(), std::numbers::pi_v<float> / 4);
    EXPECT_EQ(light.get_linear_attenuation(), 0.5f);
    EXPECT_EQ(light.get_quadratic_attenuation(), 0.25f);

    // Covers values refused by the setters, a fourth number for a colour that takes three, and an
    // unknown keyword; all of them surface as data_error.
    for (const char *text : {"spot_cutoff 95;", "spot_exponent -1;", "position 0 0 0 0;",
                             "spot_direction 0 0 0;", "diffuse 1 1 1 1;", "glow 1;"}) {
        Light other;
        EXPECT_THROW(load(other, text), DataFile::data_error) << text;
    }

    // Numbers beyond the range of float are refused as they are read. Fixed-function GL
    // refuses the other values silently and keeps the old ones.
    const struct {
        const char *text;
        const char *error;
    } refused[] = {
        {"position 1e39 0 0 0;",
         "Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
        {"spot_direction 0 -1e39 0;",
         "Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)"},
        {"spot_exponent 129;", "std::invalid_argument (Light::set_spot_exponent)"},
        {"attenuation 1 -0.5 0;", "std::invalid_argument (Light::Loader::attenuation)"},
        {"attenuation -1 0 0;", "std::invalid_argument (Light::Loader::attenuation)"},
        {"attenuation 1 0 -1e-6;", "std::invalid_argument (Light::Loader::attenuation)"},
    };
    for (const auto &c : refused) {
        Light other;
        EXPECT_EQ(Testing::load_error(Light::Loader(other), std::string("diffuse 1 1 1;\n") + c.text),
                  std::string("test:2: ") + c.error);
        // The defaults must survive, which shows that no part of a refused statement was stored.
        EXPECT_EQ(other.get_position(), Vector4(0, 0, 1, 0));
        EXPECT_EQ(other.get_spot_direction(), Vector3(0, 0, -1));
        EXPECT_EQ(other.get_constant_attenuation(), 1);
        EXPECT_EQ(other.get_linear_attenuation(), 0);
        EXPECT_EQ(other.get_quadratic_attenuation(), 0);
    }
}

} // namespace
} // namespace Qor::GL
