// Codec names as data files and options give them: "name" or "name:mode". A name that is refused
// must be refused with one of the two documented errors; a codec that is made must encode and
// decode.
#include "stringcodec/create_codec.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Qor::StringCodec;
    const std::string name(reinterpret_cast<const char *>(data), size);
    std::unique_ptr<Codec> codec;
    try {
        codec = create_codec(name);
    } catch (const std::invalid_argument &e) {
        const std::string what = e.what();
        if (what != "invalid error mode" && what != "unknown string codec")
            Qor::fuzz_fail("\"%s\" refused with an undocumented error: %s",
                           Qor::c_escape(name).c_str(), what.c_str());
        return 0;
    }
    if (!codec)
        Qor::fuzz_fail("no codec for \"%s\", and no error", Qor::c_escape(name).c_str());
    codec->create_encoder(IGNORE_ERRORS)->encode_string(ustring{unichar('A'), unichar(0x20AC)});
    codec->create_decoder(IGNORE_ERRORS)->decode_string("A\x80\xE2\x82\xAC");
    return 0;
}
