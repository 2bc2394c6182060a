// Greetings listings of any bytes: the first path's data read as the logo and cut into
// triangles. A malformed number or line marker (lexical_error) is the documented error;
// anything else escaping, a triangle index beyond the points or a bad access is a finding.

#include "show/logopath.h"
#include "strings/lexical_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char *>(data), size);
    try {
        const Qor::Show::LogoPath path(Qor::Show::LogoPath::extract(listing));
        const std::vector<unsigned> triangles = path.triangulate();
        if (triangles.size() % 3 != 0)
            std::abort();
        for (unsigned index : triangles)
            if (index >= path.get_points().size())
                std::abort();
    } catch (const Qor::lexical_error &) {
    }
    return 0;
}
