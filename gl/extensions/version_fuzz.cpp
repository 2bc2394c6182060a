// The version part of a driver's version string ("4.5 (Core Profile) Mesa 22.3.6" up to the
// first blank): text of another form is refused with lexical_error, and a version that is read
// is read again the same from its two numbers.
#include "gl/extensions/version.h"
#include "strings/lexical_error.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using Qor::GL::Version;
    const std::string text(reinterpret_cast<const char *>(data), size);
    try {
        const Version version(text.substr(0, text.find(' ')));
        const Version again(std::to_string(version.major) + "." + std::to_string(version.minor));
        if (again.major != version.major || again.minor != version.minor)
            Qor::fuzz_fail("version %u.%u reads again as %u.%u", version.major, version.minor,
                           again.major, again.minor);
    } catch (const Qor::lexical_error &) {
    }
    return 0;
}
