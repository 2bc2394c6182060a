// Pipeline files of any form, loaded with a collection that holds a lighting environment: bad
// data must come out as a data_error that wraps no fault of the code. Loading makes no GL call;
// the effects and targets are made only when a pipeline is built.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;
using namespace Qor::GL;

struct Items {
    DataFile::BuiltinSource source;
    DataFile::Collection collection;

    Items()
    {
        collection.add_type<Lighting>().suffix(".lightn").keyword("lighting");
        collection.add_source(source);
        source.add_object("sun.lightn", "ambient 0.5 0.5 0.5;");
    }
};

DataFile::Collection &items()
{
    static Items items;
    return items.collection;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    PipelineTemplate tmpl;
    Testing::load_checked(data, size, PipelineTemplate::Loader(tmpl, items()),
                          {"std::logic_error (Only one postprocessor allowed per slot)",
                           "std::out_of_range (PostProcessor::Template::Loader::size_divisor)",
                           "std::out_of_range (PipelineTemplate::Loader::multisample)",
                           "std::invalid_argument (Bloom::set_radius)",
                           "std::invalid_argument (Bloom::set_strength)",
                           "std::out_of_range (AmbientOcclusion::set_n_samples)",
                           "std::invalid_argument (ColorCurve::set_brightness_response)",
                           "std::invalid_argument (ColorCurve::set_gamma)",
                           "std::invalid_argument (ColorCurve::set_exposure_adjust)",
                           "std::invalid_argument (Lighting::set_fog_density)",
                           "std::invalid_argument (Light::set_position)",
                           "std::invalid_argument (Light::set_spot_direction)",
                           "std::invalid_argument (Light::set_spot_exponent)",
                           "std::invalid_argument (Light::set_spot_cutoff)",
                           "std::invalid_argument (Light::Loader::attenuation)",
                           "std::out_of_range (Lighting::Loader::light)"});
    return 0;
}
