// Decodes UTF-8, and checks that whatever the lenient decoder makes of the input encodes again
// and decodes to the same code points.
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor::StringCodec;
    const std::string input(reinterpret_cast<const char *>(data), size);

    bool valid = true;
    try {
        Utf8::Decoder(THROW_ON_ERROR).decode_string(input);
    } catch (const invalid_sequence &) {
        valid = false;
    }

    for (ErrorMode mode : {IGNORE_ERRORS, TRANSLITERATE}) {
        const ustring decoded = Utf8::Decoder(mode).decode_string(input);
        const std::string encoded = Utf8::Encoder(THROW_ON_ERROR).encode_string(decoded);
        if (valid && encoded != input)
            __builtin_trap();
        if (Utf8::Decoder(THROW_ON_ERROR).decode_string(encoded) != decoded)
            __builtin_trap();
    }
    if (Utf8().detect(input) != valid)
        __builtin_trap();
    return 0;
}
