/*
 * Checks which GL material calls come from binding, changing, assigning and destroying materials,
 * and what state GL holds afterwards. Recording functions are swapped in for the two material
 * entry points; they note the parameter and pass the call on, so a test can compare both the list
 * of calls and the values read back. The fixture saves the real entry points before a test swaps
 * them. The current material outlives a test, so the tests leave the default one bound.
 */
#include <gtest/gtest.h>

#include "gl/render/material.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/testing/entrypointswap.h"

#include <array>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::EntryPointSwap;

Color gl_material(GLenum parameter)
{
    std::array<float, 4> v{};
    ::glGetMaterialfv(GL_FRONT, parameter, v.data());
    return Color(v[0], v[1], v[2], v[3]);
}

// The parameters of the legacy material calls, in order.
std::vector<GLenum> material_calls;
// Set by SetUp and called by the recorders, which therefore must not be installed before it has
// run.
decltype(glMaterialfv) original_materialfv = nullptr;
decltype(glMaterialf) original_materialf = nullptr;

void APIENTRY record_materialfv(GLenum face, GLenum parameter, const GLfloat *values)
{
    material_calls.push_back(parameter);
    original_materialfv(face, parameter, values);
}

void APIENTRY record_materialf(GLenum face, GLenum parameter, GLfloat value)
{
    material_calls.push_back(parameter);
    original_materialf(face, parameter, value);
}

class MaterialGL : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the extension the only thing left to check is that bind refuses; the skip then
        // keeps the test body from running.
        if (!QOR_legacy_features) {
            EXPECT_THROW(Material().bind(), unsupported_extension);
            GTEST_SKIP() << "no fixed-function material in this context";
        }
        original_materialfv = glMaterialfv;
        original_materialf = glMaterialf;
        material_calls.clear();
    }
};

TEST_F(MaterialGL, BindWritesEveryParameterOnce)
{
    EntryPointSwap fv(glMaterialfv, &record_materialfv);
    EntryPointSwap f(glMaterialf, &record_materialf);
    Material material;
    material.set_emission(Color(0.1f, 0.2f, 0.3f, 1));
    material.set_shininess(12);
    EXPECT_TRUE(material_calls.empty()) << "a material that is not current";

    material.bind();
    // The colours arrive through glMaterialfv and the shininess through glMaterialf; one shared
    // list shows the order across both.
    EXPECT_EQ(material_calls, (std::vector<GLenum>{GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION,
                                                   GL_SHININESS}));
    EXPECT_EQ(gl_material(GL_EMISSION), Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(gl_material(GL_AMBIENT), Color(0.2f, 0.2f, 0.2f, 1));
    float shininess = 0;
    ::glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 12);

    material_calls.clear();
    material.bind();
    EXPECT_TRUE(material_calls.empty());
    Material::unbind();
}

TEST_F(MaterialGL, RefreshedOnlyWhenCurrent)
{
    Material current;
    Material other;
    // Bound before the recorders are installed, so that its own five writes stay out of the list.
    current.bind();
    EntryPointSwap fv(glMaterialfv, &record_materialfv);
    EntryPointSwap f(glMaterialf, &record_materialf);

    other.set_diffuse(Color(0, 1, 0, 1));
    other.set_shininess(3);
    EXPECT_TRUE(material_calls.empty());
    current.set_diffuse(Color(1, 0, 0, 1));
    current.set_reflectivity(0.5f);
    // Reflectivity has no fixed-function parameter, so the second setter adds no call.
    EXPECT_EQ(material_calls, std::vector<GLenum>{GL_DIFFUSE});
    EXPECT_EQ(gl_material(GL_DIFFUSE), Color(1, 0, 0, 1));

    // Assigned values are changes as well.
    material_calls.clear();
    current = other;
    // Assignment writes all five parameters, even ambient, specular and emission, which are equal
    // in both materials.
    EXPECT_EQ(material_calls.size(), 5u);
    EXPECT_EQ(gl_material(GL_DIFFUSE), Color(0, 1, 0, 1));
    Material::unbind();
}

TEST_F(MaterialGL, TheDefaultTakesOverFromTheCurrentOne)
{
    {
        Material doomed;
        doomed.set_diffuse(Color(0, 0, 1, 1));
        doomed.bind();
        EXPECT_EQ(gl_material(GL_DIFFUSE), Color(0, 0, 1, 1));
    }
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(Material::current(), nullptr);
    EXPECT_EQ(Material::current()->get_diffuse(), Color(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(gl_material(GL_DIFFUSE), Color(0.8f, 0.8f, 0.8f, 1));

    Material red;
    red.set_diffuse(Color(1, 0, 0, 1));
    red.bind();
    Material::unbind();
    EXPECT_EQ(gl_material(GL_DIFFUSE), Color(0.8f, 0.8f, 0.8f, 1));

    EntryPointSwap fv(glMaterialfv, &record_materialfv);
    Material::unbind();
    EXPECT_TRUE(material_calls.empty()) << "the default is current already";
}

} // namespace
} // namespace Qor::GL
