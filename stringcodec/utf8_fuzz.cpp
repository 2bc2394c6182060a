// Decodes UTF-8, and checks that whatever the lenient decoder makes of the input encodes again
// and decodes to the same code points.
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/utf8.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor::StringCodec;
    // Built with an explicit size, so zero bytes in the input are kept.
    const std::string input(reinterpret_cast<const char *>(data), size);

    // The strict decoder's verdict, which the checks below are measured against.
    bool valid = true;
    try {
        Utf8::Decoder(THROW_ON_ERROR).decode_string(input);
    } catch (const invalid_sequence &) {
        valid = false;
    }

    for (ErrorMode mode : {IGNORE_ERRORS, TRANSLITERATE}) {
        const ustring decoded = Utf8::Decoder(mode).decode_string(input);
        // A strict encoder throws if the lenient decoder let out a code point that UTF-8 does not
        // carry, and nothing here catches that.
        const std::string encoded = Utf8::Encoder(THROW_ON_ERROR).encode_string(decoded);
        const char *mode_name = mode == IGNORE_ERRORS ? "IGNORE_ERRORS" : "TRANSLITERATE";
        // Valid UTF-8 has just one form for each text, so it must come back byte for byte. Invalid
        // input loses or replaces bytes and is held only to the next check.
        if (valid && encoded != input)
            Qor::fuzz_fail("valid UTF-8 of %zu bytes, decoded with %s, encodes to other bytes",
                           input.size(), mode_name);
        if (Utf8::Decoder(THROW_ON_ERROR).decode_string(encoded) != decoded)
            Qor::fuzz_fail("%zu code points decoded with %s decode to others once encoded",
                           decoded.size(), mode_name);
    }
    // detect has to agree with the strict decoder in both directions.
    if (Utf8().detect(input) != valid)
        Qor::fuzz_fail("Utf8::detect takes %zu bytes of %s UTF-8 for %s", input.size(),
                       valid ? "valid" : "invalid", valid ? "other text" : "UTF-8");
    return 0;
}
