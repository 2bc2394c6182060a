// Materials loaded from data files of any form. Bad data must reach the caller as a data_error
// that wraps no fault, and the uniforms that shaders get must always hold the material's own
// values.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/render/material.h"
#include "gl/testing/datafilefuzz.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace Qor;

// Bitwise, so that NaN matches itself.
bool same(const float *a, const float *b, unsigned n)
{
    // Since the bytes are compared, 0 and -0 count as different too; n is a number of floats, not
    // of bytes.
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

void check_color(const GL::Material &material, const char *name, const GL::Color &color)
{
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    // A uniform of another type makes the cast throw std::bad_cast, which nothing here catches, so
    // a wrong type ends the run just as a wrong value does.
    const auto &stored = dynamic_cast<const GL::UniformVector<float, 4> &>(
        material.get_shader_data().get_uniform(name));
    if (!same(stored.get_value(), rgba, 4))
        GL::Testing::fuzz_failure(std::string("uniform differs from the material: ") + name);
}

void check_float(const GL::Material &material, const char *name, float value)
{
    const auto &stored = dynamic_cast<const GL::UniformScalar<float> &>(
        material.get_shader_data().get_uniform(name));
    // The named copy gives same() an address to read one float from.
    const float stored_value = stored.get_value();
    if (!same(&stored_value, &value, 1))
        GL::Testing::fuzz_failure(std::string("uniform differs from the material: ") + name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IO::Memory memory(reinterpret_cast<const char *>(data), size);
    // Declared outside the try block, so that the material outlives a failed load and can still be
    // checked.
    GL::Material material;
    try {
        DataFile::Parser parser(memory, "f.mat");
        GL::Material::Loader loader(material);
        loader.load(parser);
    } catch (const DataFile::data_error &e) {
        // Only data_error is caught; an exception of any other type leaves the function and ends
        // the run.
        GL::Testing::check_cause(e, {});
    }
    // Checked after failed loads as well, because statements before the bad one have already taken
    // effect: "shininess 4;" followed by an unknown keyword must leave 4 in both the material and
    // its uniform.
    check_color(material, "material.ambient", material.get_ambient());
    check_color(material, "material.diffuse", material.get_diffuse());
    check_color(material, "material.specular", material.get_specular());
    check_color(material, "material.emission", material.get_emission());
    check_float(material, "material.shininess", material.get_shininess());
    check_float(material, "reflectivity", material.get_reflectivity());
    return 0;
}
