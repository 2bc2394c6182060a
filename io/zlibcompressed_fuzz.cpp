// Compressed streams from outside, read in pieces of changing sizes. Broken or cut-off data is
// a zlib_error; whatever zlib itself reads to the end must read to the same bytes here.

#include "io/memory.h"
#include "io/zlib_error.h"
#include "io/zlibcompressed.h"
#include "strings/testing/fuzzcheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <zlib.h>

namespace {

// The whole stream as zlib inflates it in one go, or nothing when it does not end properly.
std::optional<std::string> reference(const uint8_t *data, size_t size)
{
    z_stream z{};
    if (const int r = inflateInit(&z); r != Z_OK)
        Qor::fuzz_fail("zlib's inflateInit: %d", r);
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    std::string out;
    int r = Z_OK;
    while (r == Z_OK) {
        char chunk[4096];
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::optional<std::string> expected = reference(data, size);
    Qor::IO::Memory memory(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    Qor::IO::ZlibCompressed in(memory, Z_DEFAULT_COMPRESSION);
    std::string out;
    try {
        static const unsigned sizes[] = {1, 7, 4096, 100};
        char buffer[4096];
        for (unsigned n = 0;; ++n) {
            unsigned got = in.read(buffer, sizes[n % 4]);
            if (got == 0)
                break;
            out.append(buffer, got);
        }
    } catch (const Qor::IO::zlib_error &) {
        if (expected)
            Qor::fuzz_fail("a complete stream of %zu bytes refused after %zu", expected->size(),
                           out.size());
        return 0;
    }
    if (!expected)
        Qor::fuzz_fail("read %zu bytes of a stream in which zlib finds no end", out.size());
    if (out != *expected) {
        const auto differ =
            std::mismatch(out.begin(), out.end(), expected->begin(), expected->end()).first;
        Qor::fuzz_fail("read %zu bytes, zlib %zu, which differ from byte %td on", out.size(),
                       expected->size(), differ - out.begin());
    }
    return 0;
}
