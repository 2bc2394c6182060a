// Materials loaded from data files of any form, then uploaded as uniforms into a program of the
// interface module and bound as the fixed-function material. Bad data must come out as a
// data_error that wraps no fault, and the uniforms that shaders get must always hold the
// material's own values.

#include "gl/extensions/qor_legacy_features.h"
#include "gl/program.h"
#include "gl/render/material.h"
#include "gl/testing/fuzzloading.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdlib.h>

namespace {

using namespace Qor;

// The fixed-function path needs a compatibility context; set before the harness makes it,
// unless the environment asks for another.
const bool compatibility = (setenv("QOR_TEST_GL_PROFILE", "compatibility", 0), true);

const GL::Program &program()
{
    static const GL::Program program("import phong;\n");
    return program;
}

// Bitwise, so that NaN matches itself.
void check(const GL::Material &material, const char *name, const GL::Color &c)
{
    const float rgba[4] = {c.r, c.g, c.b, c.a};
    const auto &stored = dynamic_cast<const GL::UniformVector<float, 4> &>(
        material.get_shader_data().get_uniform(name));
    const float *value = stored.get_value();
    if (std::memcmp(value, rgba, sizeof rgba) != 0)
        fuzz_fail("uniform %s is %g %g %g %g, the material's color %g %g %g %g", name, value[0],
                  value[1], value[2], value[3], rgba[0], rgba[1], rgba[2], rgba[3]);
}

void check(const GL::Material &material, const char *name, float value)
{
    const float stored = dynamic_cast<const GL::UniformScalar<float> &>(
                             material.get_shader_data().get_uniform(name))
                             .get_value();
    if (std::memcmp(&stored, &value, sizeof value) != 0)
        fuzz_fail("uniform %s is %g, the material's value %g", name, stored, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static_cast<void>(compatibility);
    GL::Material material;
    GL::Testing::load_checked(data, size, GL::Material::Loader(material),
                              {"std::invalid_argument (Material::Loader::shininess)"});
    check(material, "material.ambient", material.get_ambient());
    check(material, "material.diffuse", material.get_diffuse());
    check(material, "material.specular", material.get_specular());
    check(material, "material.emission", material.get_emission());
    check(material, "material.shininess", material.get_shininess());
    check(material, "reflectivity", material.get_reflectivity());

    program().bind();
    material.get_shader_data().apply();
    GL::Program::unbind();
    if (GL::QOR_legacy_features) {
        material.bind();
        GL::Material::unbind();
    }
    return 0;
}
