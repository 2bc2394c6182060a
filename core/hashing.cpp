/*
 * Runs FNV-1a over the bytes at the full width of the result type, then folds the hash to the
 * requested bits, which each entry point checks first because fold relies on the range.
 */
#include "core/hashing.h"

#include <stdexcept>

namespace Qor {

namespace {

template <typename H>
H fnv1a(const void *data, unsigned size, H basis, H prime)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    H hash = basis;
    for (unsigned i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= prime;
    }
    return hash;
}

template <typename H>
H fold(H hash, unsigned bits)
{
    constexpr unsigned width = sizeof(H) * 8;
    // A shift by the full width of the type would be undefined.
    if (bits == width)
        return hash;
    // Folding 0xe40c292c to 16 bits gives 0xe40c ^ 0x292c = 0xcd20.
    return (hash ^ (hash >> bits)) & ((H(1) << bits) - 1);
}

} // namespace

std::uint32_t hash32(const void *data, unsigned size, unsigned bits)
{
    if (bits == 0 || bits > 32)
        throw std::invalid_argument("hash32");
    return fold(fnv1a<std::uint32_t>(data, size, 0x811c9dc5u, 0x01000193u), bits);
}

std::uint64_t hash64(const void *data, unsigned size, unsigned bits)
{
    if (bits == 0 || bits > 64)
        throw std::invalid_argument("hash64");
    return fold(fnv1a<std::uint64_t>(data, size, 0xcbf29ce484222325u, 0x100000001b3u), bits);
}

} // namespace Qor
