// Lighting environments with their lights loaded from data files of any form, then written as
// uniforms into a program of the interface module and bound into fixed-function lighting. Bad
// data must come out as a data_error from a documented refusal, and no light may end up with a
// placement that is not finite while its position is.

#include "gl/extensions/qor_legacy_features.h"
#include "gl/matrix.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/light.h"
#include "gl/render/lighting.h"
#include "gl/render/lightunit.h"
#include "gl/testing/fuzzloading.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <stdlib.h>

namespace {

using namespace Qor;

// Both paths need a compatibility context; set before the harness makes it, unless the
// environment asks for another.
const bool compatibility = (setenv("QOR_TEST_GL_PROFILE", "compatibility", 0), true);

const GL::Program &program()
{
    static const GL::Program program("import phong;\nconst int max_clip_planes = 1;\n");
    return program;
}

void check(const GL::Lighting &lighting)
{
    for (unsigned i = 0; i < lighting.get_n_lights(); ++i) {
        const GL::Light *light = lighting.get_attached_light(i);
        if (light && LinAl::is_finite(light->get_position()) &&
            !LinAl::is_finite(light->get_matrix()))
            fuzz_fail("light %u, at a finite position, has a placement that is not finite", i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static_cast<void>(compatibility);
    GL::Lighting lighting;
    GL::Testing::load_checked(data, size, GL::Lighting::Loader(lighting),
                              {"std::invalid_argument (Light::set_position)",
                               "std::invalid_argument (Light::set_spot_direction)",
                               "std::invalid_argument (Light::set_spot_exponent)",
                               "std::invalid_argument (Light::set_spot_cutoff)",
                               "std::invalid_argument (Light::Loader::attenuation)",
                               "std::invalid_argument (Lighting::set_fog_density)",
                               "std::out_of_range (Lighting::Loader::light)"});
    check(lighting);

    GL::ProgramData uniforms;
    lighting.update_shader_data(uniforms, GL::Matrix());
    program().bind();
    uniforms.apply();
    GL::Program::unbind();
    if (GL::QOR_legacy_features && lighting.get_n_lights() <= GL::LightUnit::get_n_units()) {
        lighting.bind();
        GL::Lighting::unbind();
    }
    return 0;
}
