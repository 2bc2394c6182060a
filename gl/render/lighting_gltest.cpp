/*
 * Runs fixed-function lighting and fog on a live GL context and checks the result by reading GL
 * state back. The fixture skips its tests where the legacy features are missing, and afterwards
 * unbinds the lighting and resets the model-view matrix, so that one test's state does not reach
 * the next. Two tests also put a counting function in place of glLightfv, to tell a light that was
 * written again from one that merely still has the right values.
 */
#include <gtest/gtest.h>

#include "gl/render/lighting.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/utils.h"
#include "gl/matrix.h"
#include "gl/matrixstack.h"
#include "gl/render/light.h"
#include "gl/render/lightunit.h"
#include "gl/testing/entrypointswap.h"

#include <array>
#include <stdexcept>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;
using Testing::EntryPointSwap;

using Floats = std::array<float, 4>;

// GL writes one value for a cutoff or attenuation, three for a spot direction and four for a
// colour or position. The rest stay 0, so callers look at single elements for the shorter ones.
Floats gl_light(unsigned index, GLenum parameter)
{
    Floats v{};
    ::glGetLightfv(GL_LIGHT0 + index, parameter, v.data());
    return v;
}

Floats gl_floats(GLenum parameter)
{
    Floats v{};
    glGetFloatv(parameter, v.data());
    return v;
}

bool is_enabled(GLenum capability)
{
    return glIsEnabled(capability) == GL_TRUE;
}

// Set to 0 in SetUp and not between the steps of a test, so expected counts are totals.
unsigned light_calls = 0;
// Must be taken before the swap: read afterwards, glLightfv would be count_lightfv itself, which
// would then call itself without end.
decltype(glLightfv) original_lightfv = nullptr;

void APIENTRY count_lightfv(GLenum light, GLenum parameter, const GLfloat *values)
{
    ++light_calls;
    original_lightfv(light, parameter, values);
}

class LightingGL : public testing::Test {
protected:
    void SetUp() override
    {
        // The refusals are checked here, then the skip keeps the test body from running. The
        // destructor still runs, which is why it asks for the features again before it touches the
        // matrix stack.
        if (!QOR_legacy_features) {
            EXPECT_EQ(LightUnit::get_n_units(), 0u);
            EXPECT_THROW(Lighting().bind(), unsupported_extension);
            EXPECT_THROW(Light().bind_to(0), unsupported_extension);
            GTEST_SKIP() << "no fixed-function lighting in this context";
        }
        light_calls = 0;
    }

    ~LightingGL() override
    {
        Lighting::unbind();
        if (QOR_legacy_features)
            MatrixStack::modelview() = Matrix();
    }
};

TEST_F(LightingGL, BindWritesLightsAndTheirParameters)
{
    Light spot;
    spot.set_diffuse(Color(1, 0.5f, 0, 1));
    spot.set_position(Vector4(1, 2, 3, 1));
    spot.set_spot_direction(Vector3(0, -1, 0));
    spot.set_spot_cutoff_degrees(45);
    spot.set_attenuation(1, 0.5f, 0.25f);
    Light sun;
    Lighting lighting;
    lighting.set_ambient(Color(0.1f, 0.2f, 0.3f, 1));
    // Number 1 is left out on purpose: the gap must leave GL_LIGHT1 off.
    lighting.attach(0, spot);
    lighting.attach(2, sun);
    lighting.bind();

    EXPECT_TRUE(is_enabled(GL_LIGHTING));
    EXPECT_TRUE(is_enabled(GL_LIGHT0));
    EXPECT_FALSE(is_enabled(GL_LIGHT1));
    EXPECT_TRUE(is_enabled(GL_LIGHT2));
    EXPECT_EQ(gl_floats(GL_LIGHT_MODEL_AMBIENT), (Floats{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(gl_light(0, GL_DIFFUSE), (Floats{1, 0.5f, 0, 1}));
    // Reads back as it was set because the model-view matrix is the identity here.
    EXPECT_EQ(gl_light(0, GL_POSITION), (Floats{1, 2, 3, 1}));
    EXPECT_EQ(gl_light(0, GL_SPOT_DIRECTION)[1], -1);
    EXPECT_EQ(gl_light(0, GL_SPOT_CUTOFF)[0], 45);
    EXPECT_EQ(gl_light(0, GL_LINEAR_ATTENUATION)[0], 0.5f);
    EXPECT_EQ(gl_light(0, GL_QUADRATIC_ATTENUATION)[0], 0.25f);
    // The sun was never changed, so these are a new light's defaults: no spot cone, and a
    // directional light along z, with w = 0.
    EXPECT_EQ(gl_light(2, GL_SPOT_CUTOFF)[0], 180);
    EXPECT_EQ(gl_light(2, GL_POSITION), (Floats{0, 0, 1, 0}));
    EXPECT_EQ(LightUnit::get_unit(2).get_light(), &sun);

    Lighting::unbind();
    EXPECT_FALSE(is_enabled(GL_LIGHTING));
    EXPECT_FALSE(is_enabled(GL_LIGHT0));
    EXPECT_EQ(LightUnit::get_unit(0).get_light(), nullptr);
}

TEST_F(LightingGL, ChangesReachOnlyTheGLLightsThatHoldTheLight)
{
    Light held;
    Light loose;
    held.bind_to(0);
    held.bind_to(3);
    // Counting starts after both bind_to calls, so only the writes of the setters are counted:
    // none for the loose light, and one for each of the two GL lights that hold the other.
    original_lightfv = glLightfv;
    EntryPointSwap swap(glLightfv, &count_lightfv);
    loose.set_diffuse(Color(0, 1, 0, 1));
    EXPECT_EQ(light_calls, 0u);
    held.set_diffuse(Color(0, 0, 1, 1));
    EXPECT_EQ(light_calls, 2u);
    EXPECT_EQ(gl_light(0, GL_DIFFUSE), (Floats{0, 0, 1, 1}));
    EXPECT_EQ(gl_light(3, GL_DIFFUSE), (Floats{0, 0, 1, 1}));
}

// GL keeps light positions and spot directions in eye coordinates of the model-view matrix
// they were written under.
TEST_F(LightingGL, LightsFollowTheViewTheyAreBoundUnder)
{
    Light light;
    light.set_position(Vector4(1, 0, 0, 1));
    light.set_spot_direction(Vector3(1, 0, 0));
    Lighting first, second;
    first.attach(0, light);
    second.attach(0, light);
    MatrixStack &modelview = MatrixStack::modelview();
    modelview = Matrix::translation(Vector3(0, 2, 0));
    first.bind();
    modelview = Matrix::translation(Vector3(0, 5, 0));
    // GL light 0 already holds this light, so only the changed matrix can cause the write: x = 1,
    // y = 0 + 5.
    second.bind();
    EXPECT_EQ(gl_light(0, GL_POSITION), (Floats{1, 5, 0, 1})) << "shared with another lighting";

    modelview = Matrix::scaling(Vector3(-1, 1, 1));
    // The same lighting is already bound; the mirrored x shows that binding it again still follows
    // the matrix.
    second.bind();
    EXPECT_EQ(gl_light(0, GL_POSITION), (Floats{-1, 0, 0, 1})) << "bound again";
    EXPECT_EQ(gl_light(0, GL_SPOT_DIRECTION)[0], -1);

    // A new position written under another matrix takes the spot direction along.
    modelview = Matrix();
    light.set_position(Vector4(2, 0, 0, 1));
    // Had the setter written only the position and recorded the new matrix, this bind would find
    // nothing to do and the spot direction would stay at -1 from the mirrored view.
    second.bind();
    EXPECT_EQ(gl_light(0, GL_POSITION), (Floats{2, 0, 0, 1}));
    EXPECT_EQ(gl_light(0, GL_SPOT_DIRECTION)[0], 1);

    original_lightfv = glLightfv;
    EntryPointSwap swap(glLightfv, &count_lightfv);
    second.bind();
    // A real switch of lightings, but GL light 0 keeps its light and its matrix, so it costs no
    // glLightfv call either.
    first.bind();
    EXPECT_EQ(light_calls, 0u) << "nothing written again under the same matrix";
}

TEST_F(LightingGL, DestroyedLightsFreeTheirUnits)
{
    {
        // Bound without a Lighting, so the light's own destructor has to free both units.
        Light light;
        light.bind_to(1);
        light.bind_to(3);
        EXPECT_EQ(LightUnit::get_unit(3).get_index(), 3u);
        EXPECT_TRUE(is_enabled(GL_LIGHT3));
    }
    EXPECT_EQ(LightUnit::get_unit(1).get_light(), nullptr);
    EXPECT_EQ(LightUnit::get_unit(3).get_light(), nullptr);
    EXPECT_FALSE(is_enabled(GL_LIGHT1));
    EXPECT_FALSE(is_enabled(GL_LIGHT3));

    {
        Light light;
        // Declared after the light and so destroyed before it: the lighting unbinds while its
        // light still exists.
        Lighting lighting;
        lighting.attach(0, light);
        lighting.bind();
    }
    EXPECT_EQ(Lighting::current(), nullptr);
    EXPECT_FALSE(is_enabled(GL_LIGHTING));
    EXPECT_FALSE(is_enabled(GL_LIGHT0));
}

TEST_F(LightingGL, SwitchingReleasesTheLightsOnlyThePreviousUsed)
{
    Light a, b, c;
    Lighting three;
    three.attach(0, a);
    three.attach(1, b);
    three.attach(2, c);
    Lighting one;
    // Light b moves from number 1 to number 0, so GL light 0 changes hands while 1 and 2 must be
    // switched off.
    one.attach(0, b);
    three.bind();
    one.bind();
    EXPECT_TRUE(is_enabled(GL_LIGHT0));
    EXPECT_FALSE(is_enabled(GL_LIGHT1));
    EXPECT_FALSE(is_enabled(GL_LIGHT2));
    EXPECT_EQ(LightUnit::get_unit(0).get_light(), &b);

    // The bound lighting binds attached lights at once.
    one.attach(1, c);
    EXPECT_TRUE(is_enabled(GL_LIGHT1));
    // Detaching from the bound lighting takes effect at once too, without another bind.
    one.detach(1);
    EXPECT_FALSE(is_enabled(GL_LIGHT1));
}

TEST_F(LightingGL, FogOnAndOff)
{
    Lighting foggy;
    foggy.set_fog_density(0.25f);
    foggy.set_fog_color(Color(0.5f, 0.5f, 1, 1));
    // The default density of 0 means no fog.
    const Lighting clear;
    foggy.bind();
    EXPECT_TRUE(is_enabled(GL_FOG));
    EXPECT_EQ(get_i(GL_FOG_MODE), GL_EXP);
    EXPECT_EQ(gl_floats(GL_FOG_DENSITY)[0], 0.25f);
    EXPECT_EQ(gl_floats(GL_FOG_COLOR), (Floats{0.5f, 0.5f, 1, 1}));
    // A later change does not reach GL while bound.
    foggy.set_fog_color(Color(1, 0, 0, 1));
    foggy.bind();
    EXPECT_EQ(gl_floats(GL_FOG_COLOR)[0], 0.5f);

    clear.bind();
    EXPECT_FALSE(is_enabled(GL_FOG));
    foggy.bind();
    // Fog switched off while bound still goes off with the next lighting.
    foggy.set_fog_density(0);
    // The outgoing lighting now has density 0 although GL_FOG is on. Deciding from that density
    // whether there is fog to switch off would leave it on.
    clear.bind();
    EXPECT_FALSE(is_enabled(GL_FOG));
    foggy.set_fog_density(1);
    foggy.bind();
    Lighting::unbind();
    EXPECT_FALSE(is_enabled(GL_FOG));
}

TEST_F(LightingGL, NoMoreLightsThanGLHas)
{
    const unsigned units = LightUnit::get_n_units();
    EXPECT_EQ(units, static_cast<unsigned>(get_i(GL_MAX_LIGHTS)));
    Light light;
    Lighting lighting;
    // Light numbers start at 0, so this is one too many: with 8 GL lights, number 8 makes 9
    // numbers.
    lighting.attach(units, light);
    try {
        lighting.bind();
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Lighting::bind");
    }
    // The refusal comes before the lighting becomes current or anything is enabled.
    EXPECT_EQ(Lighting::current(), nullptr);
    EXPECT_FALSE(is_enabled(GL_LIGHTING));
    try {
        light.bind_to(units);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "LightUnit::get_unit");
    }
    // Clears the entry without shortening the list, so get_n_lights still gives units + 1.
    lighting.detach(units);
    EXPECT_THROW(lighting.bind(), invalid_operation) << "a detached number still counts";
}

} // namespace
} // namespace Qor::GL
