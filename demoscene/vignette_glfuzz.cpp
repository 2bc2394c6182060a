// Vignette blocks of pipeline files, loaded into the effect's template, which then makes the
// vignette: bad data must come out of the load as a data_error that wraps no fault of the code
// besides the setters' refusals, and what loads must make its vignette.

#include "demoscene/vignette.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using Qor::DemoScene::Vignette;
    Vignette::Template tmpl;
    if (Qor::GL::Testing::load_checked(
            data, size, Vignette::Template::Loader(tmpl),
            {"std::invalid_argument (Vignette::set_optical)",
             "std::invalid_argument (Vignette::set_natural)",
             "std::out_of_range (PostProcessor::Template::Loader::size_divisor)"}))
        std::unique_ptr<Qor::GL::PostProcessor> vignette(tmpl.create(64, 48));
    return 0;
}
