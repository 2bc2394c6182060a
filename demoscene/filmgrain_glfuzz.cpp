// Film grain blocks of pipeline files, loaded into the effect's template, which then makes the
// grain: bad data must come out of the load as a data_error that wraps no fault of the code
// besides the refused noise sizes, coarseness and strength, and what loads must make its grain,
// unless the context takes no texture of that size.

#include "demoscene/filmgrain.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Qor::DemoScene::FilmGrain;

// More noise (the default is 16 times as much) takes too long to make in an unoptimised
// build; the loader still checks it.
constexpr std::uint64_t noise_budget = std::uint64_t(1) << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FilmGrain::Template tmpl;
    if (!Qor::GL::Testing::load_checked(
            data, size, FilmGrain::Template::Loader(tmpl),
            {"std::out_of_range (FilmGrain::FilmGrain)",
             "std::invalid_argument (FilmGrain::set_coarseness)",
             "std::invalid_argument (FilmGrain::set_strength)",
             "std::out_of_range (PostProcessor::Template::Loader::size_divisor)"}))
        return 0;
    if (std::uint64_t(tmpl.size) * tmpl.size * tmpl.layers > noise_budget)
        return 0;
    try {
        std::unique_ptr<Qor::GL::PostProcessor> grain(tmpl.create(64, 48));
    } catch (const std::invalid_argument &e) {
        // More layers than the context's limit.
        if (std::string(e.what()) != "Texture3D::storage")
            throw;
    }
    return 0;
}
