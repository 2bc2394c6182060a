/*
 * Checks the two lookup tables against each other as a whole, then the lookup functions at known
 * positions and outside the table.
 */
#include "stringcodec/kuten.h"

#include "stringcodec/jisx0208table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace JisX0208Table;

TEST(JisX0208Table, ReverseTableIsTheExactInverse)
{
    const auto assigned_cells = std::count_if(std::begin(to_ucs), std::end(to_ucs),
                                              [](std::uint16_t c) { return c != 0; });
    // Equal counts, with the loop below, show that no assigned cell lacks a reverse entry.
    EXPECT_EQ(assigned_cells, 6879);
    EXPECT_EQ(std::size(from_ucs), 6879u);

    for (std::size_t i = 0; i < std::size(from_ucs); ++i) {
        const ReverseEntry &entry = from_ucs[i];
        // Strictly ascending order is what the binary search needs, and it rules out duplicate
        // code points.
        if (i > 0) {
            ASSERT_LT(from_ucs[i - 1].ucs, entry.ucs) << i;
        }
        const Kuten position{static_cast<std::uint16_t>(entry.kuten >> 8),
                             static_cast<std::uint16_t>(entry.kuten & 0xFF)};
        ASSERT_EQ(jisx0208_to_ucs(position), entry.ucs) << i;
        ASSERT_EQ(ucs_to_jisx0208(entry.ucs), position) << i;
    }
}

TEST(JisX0208Table, Positions)
{
    const struct {
        unichar c;
        Kuten position;
    } cases[] = {
        {0x3000, {1, 1}},   // ideographic space
        {0xFF1F, {1, 9}},   // fullwidth question mark
        {0x005C, {1, 32}},  // the backslash, not the fullwidth reverse solidus
        {0x00A2, {1, 81}},  // cent sign
        {0x3042, {4, 2}},   // hiragana a
        {0x30A2, {5, 2}},   // katakana a
        {0x4E9C, {16, 1}},  // the first kanji of level 1
        {0x7199, {84, 6}},  // the last assigned position
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ucs_to_jisx0208(c.c), c.position) << c.c;
        EXPECT_EQ(jisx0208_to_ucs(c.position), c.c) << c.c;
    }
}

TEST(JisX0208Table, OutsideTheTable)
{
    EXPECT_EQ(jisx0208_to_ucs({2, 15}), 0);
    EXPECT_EQ(jisx0208_to_ucs({94, 94}), 0);
    // Each case breaks one bound; 0xFFF0 is what a row byte of 0x10 becomes after 0x20 is taken
    // off in 16 bits.
    for (Kuten position : {Kuten{0, 1}, Kuten{1, 0}, Kuten{95, 1}, Kuten{1, 95}, Kuten{0xFFF0, 3}})
        EXPECT_EQ(jisx0208_to_ucs(position), -1) << position.ku << " " << position.ten;

    // 0x13042 shares its low 16 bits with U+3042, so cutting it to 16 bits would give a false
    // match; 0 must not match the mark of unassigned cells.
    for (unichar c : {0x41, 0xFF3C, 0x1F600, 0x13042, -1, 0})
        EXPECT_FALSE(ucs_to_jisx0208(c)) << c;
    EXPECT_FALSE(Kuten{});
    // The extra parentheses keep the macro from splitting its argument at the comma.
    EXPECT_FALSE((Kuten{1, 0}));
    EXPECT_TRUE((Kuten{1, 1}));
}

} // namespace
} // namespace Qor::StringCodec
