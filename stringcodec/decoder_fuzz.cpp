// Decodes the input after its first byte, which picks the codec and the error mode.
#include "stringcodec/create_codec.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/testcodec.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

// Indexed by the mode number taken from the first input byte, so reordering the entries changes
// what saved inputs test.
const char *const mode_suffixes[] = {":throw", ":ignore", ":trans"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor::StringCodec;
    using Test::codec_names;
    if (size == 0)
        return 0;
    // Remainder and quotient of one byte give independent choices: with N names, byte 0 is codec 0
    // with ":throw", and byte N is codec 0 with ":ignore".
    const std::size_t codec = data[0] % std::size(codec_names);
    const std::size_t mode = (data[0] / std::size(codec_names)) % std::size(mode_suffixes);
    // The early return for empty input keeps size - 1 from wrapping around.
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);

    const auto decoder =
        create_codec(std::string(codec_names[codec]) + mode_suffixes[mode])->create_decoder();
    try {
        decoder->decode_string(input);
    } catch (const invalid_sequence &e) {
        // Only the throwing mode may let invalid_sequence out. Other exception types are not
        // caught and end the run.
        if (decoder->error_mode() != THROW_ON_ERROR)
            Qor::fuzz_fail("%s%s, a lenient mode, threw: %s", codec_names[codec],
                           mode_suffixes[mode], e.what());
    }
    return 0;
}
