// Effect blocks of pipeline files for bloom, ambient occlusion and the colour curve (the first
// byte picks the effect), loaded into the effect's template, which then creates the effect for
// a small pipeline: bad data must come out of the load as a data_error that wraps no fault of
// the code besides the setters' refusals, and what loads must make its effect, also with a
// size divisor beyond the small pipeline.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/postprocess/ambientocclusion.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/testing/fuzzloading.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace Qor;
using namespace Qor::GL;

template <typename T>
void load_and_create(const std::uint8_t *data, std::size_t size)
{
    typename T::Template tmpl;
    IO::Memory memory(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    try {
        DataFile::Parser parser(memory, "f");
        typename T::Template::Loader(tmpl).load(parser);
    } catch (const DataFile::data_error &e) {
        Testing::check_cause(
            e, {"std::out_of_range (PostProcessor::Template::Loader::size_divisor)",
                "std::invalid_argument (Bloom::set_radius)",
                "std::invalid_argument (Bloom::set_strength)",
                "std::out_of_range (AmbientOcclusion::set_n_samples)",
                "std::invalid_argument (ColorCurve::set_brightness_response)",
                "std::invalid_argument (ColorCurve::set_gamma)",
                "std::invalid_argument (ColorCurve::set_exposure_adjust)"});
        return;
    }
    std::unique_ptr<PostProcessor> effect(tmpl.create(64, 48));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: load_and_create<Bloom>(data + 1, size - 1); break;
    case 1: load_and_create<AmbientOcclusion>(data + 1, size - 1); break;
    default: load_and_create<ColorCurve>(data + 1, size - 1); break;
    }
    return 0;
}
