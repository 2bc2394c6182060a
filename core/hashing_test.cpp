/*
 * Checks both hash widths against known FNV-1a values, their folded forms and the rejected bit
 * counts.
 */
#include "core/hashing.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor {
namespace {

TEST(Hashing, KnownVectorsAndFolds)
{
    struct Case {
        std::string text;
        unsigned bits;
        std::uint64_t hash;
    };
    // The folded rows derive from 0xe40c292c: for 8 bits the two lowest bytes give 0x2c ^ 0x29 =
    // 0x05, and for 1 bit the two lowest bits, both 0, give 0.
    const Case cases32[] = {
        {"", 32, 0x811c9dc5u}, {"a", 32, 0xe40c292cu}, {"abc", 32, 0x1a47e90bu},
        {"a", 16, 0xcd20u},    {"a", 8, 0x05u},        {"a", 1, 0x0u},
    };
    for (const Case &c : cases32)
        EXPECT_EQ(hash32(c.text.data(), c.text.size(), c.bits), c.hash)
            << "'" << c.text << "' " << c.bits;
    // The 32-bit row is the XOR of the halves above it: 0xaf63dc4c ^ 0x8601ec8c = 0x296230c0.
    const Case cases64[] = {
        {"", 64, 0xcbf29ce484222325u},
        {"a", 64, 0xaf63dc4c8601ec8cu},
        {"a", 32, 0x296230c0u},
    };
    for (const Case &c : cases64)
        EXPECT_EQ(hash64(c.text.data(), c.text.size(), c.bits), c.hash)
            << "'" << c.text << "' " << c.bits;
    EXPECT_EQ(hash32("abc", 3), 0x1a47e90bu);
    // With size 0 the pointer is never read and the starting basis comes back unchanged.
    EXPECT_EQ(hash64(nullptr, 0), 0xcbf29ce484222325u);
}

TEST(Hashing, BitsOutOfRangeThrow)
{
    struct Case {
        bool wide;
        unsigned bits;
        const char *message;
    };
    for (Case c : {Case{false, 0, "hash32"}, Case{false, 33, "hash32"}, Case{true, 0, "hash64"},
                   Case{true, 65, "hash64"}}) {
        try {
            c.wide ? hash64("a", 1, c.bits) : hash32("a", 1, c.bits);
            // Reached only when the call did not throw.
            ADD_FAILURE() << c.message << " with " << c.bits << " bits";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace Qor
