/*
 * Checks the values that a material holds and offers to shaders, and how its loader reads them
 * from text. Small helpers load a string under the name "test.mat" and fetch a uniform by name, so
 * that a test can compare the getters with the shader data. The loader tests cover good
 * statements, malformed ones and the limits of shininess, along with what the material keeps after
 * a failure.
 */
#include "gl/render/material.h"

#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/testing/loadtext.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Qor::GL {
namespace {

void load(Material &material, const std::string &text)
{
    Testing::load_text(Material::Loader(material), text, "test.mat");
}

// The cast also checks the uniform's type: anything but a vector of four floats throws
// std::bad_cast and fails the test.
Color uniform_color(const Material &material, const std::string &name)
{
    const float *v =
        dynamic_cast<const UniformVector<float, 4> &>(material.get_shader_data().get_uniform(name))
            .get_value();
    return Color(v[0], v[1], v[2], v[3]);
}

float uniform_float(const Material &material, const std::string &name)
{
    return dynamic_cast<const UniformScalar<float> &>(material.get_shader_data().get_uniform(name))
        .get_value();
}

TEST(Material, ShaderDataHoldsEveryValueFromTheStart)
{
    const Material material;
    // The names are expected in alphabetical order, not in the order of the setters: emission and
    // shininess come before specular.
    EXPECT_EQ(material.get_shader_data().get_uniform_names(),
              (std::vector<std::string>{"material.ambient", "material.diffuse",
                                        "material.emission", "material.shininess",
                                        "material.specular", "reflectivity"}));
    EXPECT_EQ(uniform_color(material, "material.ambient"), Color(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(uniform_color(material, "material.diffuse"), Color(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(uniform_color(material, "material.specular"), Color(0, 0, 0, 1));
    EXPECT_EQ(uniform_color(material, "material.emission"), Color(0, 0, 0, 1));
    EXPECT_EQ(uniform_float(material, "material.shininess"), 0);
    EXPECT_EQ(uniform_float(material, "reflectivity"), 0);
}

TEST(Material, LoadsEveryKeywordWithoutConversionByDefault)
{
    Material material;
    // The values 2 and -1 show that colours are not clamped, and 0.5 would come out as about 0.214
    // if it were decoded from sRGB.
    load(material, "ambient 0.1 0.2 0.3 0.4;\n"
                   "diffuse 0.5 0.5 0.5 0.5;\n"
                   "specular 2 -1 0 1;\n"
                   "emission 0 0 1 1;\n"
                   "shininess 16;\n"
                   "reflectivity 0.25;\n");
    EXPECT_EQ(material.get_ambient(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(material.get_diffuse(), Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(material.get_specular(), Color(2, -1, 0, 1));
    EXPECT_EQ(material.get_emission(), Color(0, 0, 1, 1));
    EXPECT_EQ(material.get_shininess(), 16);
    EXPECT_EQ(material.get_reflectivity(), 0.25f);
    EXPECT_EQ(uniform_color(material, "material.diffuse"), Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(uniform_float(material, "material.shininess"), 16);
    EXPECT_EQ(uniform_float(material, "reflectivity"), 0.25f);

    // A collection that is no GL resource collection converts nothing either.
    DataFile::Collection collection;
    Material other;
    Testing::load_text(Material::Loader(other, collection), "diffuse 0.5 0.5 0.5 1;");
    EXPECT_EQ(other.get_diffuse(), Color(0.5f, 0.5f, 0.5f, 1));
}

TEST(Material, BadStatementsAreDataErrors)
{
    // In order: a component too few, one too many, a string for a number, an unknown keyword, a
    // missing semicolon and a missing value.
    for (const char *text : {"diffuse 1 0 0;", "diffuse 1 0 0 1 1;", "shininess \"high\";",
                             "glow 1;", "ambient 1 0 0 1", "reflectivity;"}) {
        SCOPED_TRACE(text);
        Material material;
        try {
            load(material, text);
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(e.get_source(), "test.mat");
        }
        // None of the texts holds a complete diffuse statement, so the default must still be
        // there.
        EXPECT_EQ(material.get_diffuse(), Color(0.8f, 0.8f, 0.8f, 1));
    }
}

// Fixed-function GL refuses other values silently and keeps the old one.
TEST(Material, ShininessOutsideTheFixedFunctionRangeIsRefusedAtItsLine)
{
    // Both ends belong to the range.
    for (const char *value : {"0", "128"}) {
        Material material;
        load(material, std::string("shininess ") + value + ";");
        EXPECT_EQ(material.get_shininess(), std::stof(value));
    }
    const std::string refused = "std::invalid_argument (Material::Loader::shininess)";
    // The first two values are valid floats just outside the range and are refused by the loader's
    // own check. 1e39 is beyond the largest float, about 3.4e38, so it already fails in the
    // conversion and gives a different error.
    for (const auto &[value, error] :
         {std::pair<std::string, std::string>{"-0.5", refused},
          {"128.5", refused},
          {"1e39", "Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"}}) {
        SCOPED_TRACE(value);
        Material material;
        EXPECT_EQ(Testing::load_error(Material::Loader(material),
                                      "shininess 4;\nshininess " + value + ";", "test.mat"),
                  "test.mat:2: " + error);
        EXPECT_EQ(material.get_shininess(), 4);
    }
}

} // namespace
} // namespace Qor::GL
