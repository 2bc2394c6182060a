#ifndef QOR_CORE_HASHING_H_
#define QOR_CORE_HASHING_H_

#include <cstdint>

namespace Qor {

// FNV-1a of size bytes. With fewer bits the hash is folded: the bits above the kept ones are
// mixed in by XOR. bits outside 1 to 32 (1 to 64) throws std::invalid_argument "hash32"
// ("hash64").
std::uint32_t hash32(const void *data, unsigned size, unsigned bits = 32);
std::uint64_t hash64(const void *data, unsigned size, unsigned bits = 64);

} // namespace Qor

#endif
