// Guesses the codec of the input, and checks that a guess other than the Windows-1252 fallback
// reads the whole input, but for a UTF-8 character cut off by its end.
#include "stringcodec/detect_codec.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor::StringCodec;
    const std::string input(reinterpret_cast<const char *>(data), size);

    const auto codec = detect_codec(input);
    if (std::strcmp(codec->get_name(), "Windows-1252") == 0)
        return 0;
    const auto decoder = codec->create_decoder(IGNORE_ERRORS);
    for (auto pos = input.cbegin(); pos != input.cend();) {
        const auto start = pos;
        if (decoder->decode_char(input, pos) == -1 && pos != input.cend())
            Qor::fuzz_fail("%s, the guess, reads no character at byte %td of %zu",
                           codec->get_name(), start - input.cbegin(), input.size());
    }
    return 0;
}
