// Greetings listings of any bytes: the first path's data read as the logo and cut into
// triangles. A malformed number or line marker (LogoPath::bad_path) is the documented error;
// anything else escaping, an error placed beyond the data, a triangle index beyond the points
// or a bad access is a finding.

#include "show/logopath.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char *>(data), size);
    const std::string_view path_data = Qor::Show::LogoPath::extract(listing);
    try {
        const Qor::Show::LogoPath path(path_data);
        const std::vector<unsigned> triangles = path.triangulate();
        if (triangles.size() % 3 != 0)
            Qor::fuzz_fail("%zu triangle indices, which are no whole triangles", triangles.size());
        for (unsigned index : triangles)
            if (index >= path.get_points().size())
                Qor::fuzz_fail("a triangle index %u, beyond the %zu points", index,
                               path.get_points().size());
    } catch (const Qor::Show::LogoPath::bad_path &e) {
        if (e.get_offset() > path_data.size())
            Qor::fuzz_fail("refused at offset %zu, beyond the %zu bytes of path data: %s",
                           e.get_offset(), path_data.size(), e.what());
    }
    return 0;
}
