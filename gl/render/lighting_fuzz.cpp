// Lighting environments with their lights loaded from data files of any form. Bad data must
// reach the caller as a data_error from a documented refusal, and no light may end up with a
// placement that is not finite while its position is.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/matrix.h"
#include "gl/programdata.h"
#include "gl/render/light.h"
#include "gl/render/lighting.h"
#include "gl/testing/datafilefuzz.h"
#include "io/memory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;

template <typename V>
bool is_finite(const V &v, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void check(const GL::Lighting &lighting)
{
    for (unsigned i = 0; i < lighting.get_n_lights(); ++i) {
        const GL::Light *light = lighting.get_attached_light(i);
        if (light && is_finite(light->get_position(), 4) && !is_finite(light->get_matrix(), 16))
            GL::Testing::fuzz_failure(
                "a light at a finite position has a placement that is not finite");
    }
    GL::ProgramData data;
    lighting.update_shader_data(data, GL::Matrix());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IO::Memory memory(reinterpret_cast<const char *>(data), size);
    GL::Lighting lighting;
    try {
        DataFile::Parser parser(memory, "f.lightn");
        GL::Lighting::Loader loader(lighting);
        loader.load(parser);
    } catch (const DataFile::data_error &e) {
        GL::Testing::check_cause(e, {"std::invalid_argument (Light::set_position)",
                                     "std::invalid_argument (Light::set_spot_direction)",
                                     "std::invalid_argument (Light::set_spot_exponent)",
                                     "std::invalid_argument (Light::set_spot_cutoff)",
                                     "std::invalid_argument (Lighting::set_fog_density)",
                                     "std::out_of_range (Lighting::Loader::light)"});
    }
    check(lighting);
    return 0;
}
