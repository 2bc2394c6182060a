// Compressed streams from outside, read in pieces of changing sizes. Broken or cut-off data is
// a zlib_error; whatever zlib itself reads to the end must read to the same bytes here.

#include "io/memory.h"
#include "io/zlib_error.h"
#include "io/zlibcompressed.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <zlib.h>

namespace {

// The whole stream as zlib inflates it in one go, or nothing when it does not end properly.
std::optional<std::string> reference(const uint8_t *data, size_t size)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        std::abort();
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
        if (expected) {
            std::fprintf(stderr, "complete stream refused\n");
            std::abort();
        }
        return 0;
    }
    if (!expected || out != *expected) {
        std::fprintf(stderr, "read %zu bytes, zlib %s\n", out.size(),
                     expected ? "differs" : "finds no end");
        std::abort();
    }
    return 0;
}
