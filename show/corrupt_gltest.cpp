/*
 * Checks both kinds of corruption by reading the glyphs back from the text's vertex data. The
 * fixture turns each cell's first vertex into a number that tells the listing's own letters from
 * glyphs of the grid, and the tests compare these numbers after start() and tick(). The expected
 * values rest on the generator's fixed seed and on the stride of 257, so a change to either
 * changes them.
 */
#include "show/corrupt.h"

#include "show/codetext.h"
#include "show/testitems.h"
#include "stringcodec/invalid_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Qor::Show {
namespace {

class Corruption : public testing::Test {
protected:
    // The glyph of each cell: the code of the tiny font's glyph, or for a glyph of the grid
    // 1000 + its code.
    std::vector<unsigned> glyphs() const
    {
        const GL::VertexArray &array = text.get_mesh().get_vertices();
        std::vector<unsigned> result;
        for (unsigned cell = 0; cell < text.get_n_cells(); ++cell) {
            // A cell has four vertices, and its first one is enough to identify the glyph. Grid
            // coordinates stay below 1 (at most 31 * 0.03125), which keeps them apart from the
            // tiny font's codes. Rows count down from v = 1: glyph 77 is column 13 of row 2, so
            // (0.40625, 0.75) gives 1000 + 13 + 64 = 1077.
            const float *v = array.get_data().data() + 4 * cell * array.get_stride();
            if (v[0] >= 1)
                result.push_back(static_cast<unsigned>(v[0]));
            else
                result.push_back(1000 + static_cast<unsigned>(std::lround(v[0] / 0.03125f)) +
                                 32 * static_cast<unsigned>(std::lround((1 - v[1]) / 0.125f)));
        }
        return result;
    }

    // The listing text as its cells' glyphs.
    static std::vector<unsigned> cells_of(const std::string &listing)
    {
        std::vector<unsigned> result;
        for (const char c : listing)
            if (c != '\n')
                result.push_back(static_cast<unsigned char>(c));
        return result;
    }

    // Must stay before text, which is constructed from it.
    Testing::CodeTextItems items;
    CodeText text{items};
};

TEST_F(Corruption, RandomGlyphsContinueTheSequenceAtEveryStart)
{
    std::string listing;
    for (int i = 0; i < 10; ++i)
        listing += std::string(10, 'a') + "\n";
    text.set_text(listing, 1);
    // Cells 94 to 117; the text ends at 99.
    Corrupt corrupt(text, 94, 24);
    corrupt.validate();
    corrupt.start(3, 1);
    std::vector<unsigned> expected(100, 'a');
    std::vector<unsigned> glyphs_now = glyphs();
    EXPECT_EQ(std::vector<unsigned>(glyphs_now.begin(), glyphs_now.begin() + 94),
              std::vector<unsigned>(94, 'a'));
    // The generator's first value is 48271, and 48271 % 255 + 1 is 77.
    EXPECT_EQ(glyphs_now[94], 1077u);
    EXPECT_EQ(glyphs_now[95], 1040u);
    EXPECT_EQ(glyphs_now[96], 1172u);
    for (unsigned cell = 94; cell < 100; ++cell) {
        EXPECT_GE(glyphs_now[cell], 1001u) << cell;
        EXPECT_LE(glyphs_now[cell], 1255u) << cell;
    }
    corrupt.tick(5, 2);
    corrupt.end(6);
    EXPECT_EQ(glyphs(), glyphs_now);

    // The 25th and 26th draws.
    corrupt.start(10, 1);
    // The first start took 24 draws, one for each cell asked for, even the 18 beyond the end of
    // the text.
    glyphs_now = glyphs();
    EXPECT_EQ(glyphs_now[94], 1013u);
    EXPECT_EQ(glyphs_now[95], 1104u);
}

TEST_F(Corruption, RevealsOneCharacterPerHundredthOfABeatInStridesOf257)
{
    struct Case {
        const char *listing;
        std::string reveal;
        // The cells after each tick.
        std::vector<std::vector<unsigned>> after;
    };
    // The first step needs a beat strictly after 10, so the tick at 10 changes nothing. The next
    // three fall halfway between steps, where float rounding cannot shift the count, and each adds
    // one step.
    const std::vector<float> ticks = {10, 10.005f, 10.015f, 10.025f, 11};
    const Case cases[] = {
        {"xxx", "abc", {cells_of("xxx"), cells_of("axx"), cells_of("axc"), cells_of("abc"),
                        cells_of("abc")}},
        // Line feeds take a step but no cell.
        {"xx\nxx", "ab\ncd", {cells_of("xxxx"), cells_of("axxx"), cells_of("axxx"),
                              cells_of("axxd"), cells_of("abcd")}},
        // Two-byte characters: more steps than characters.
        {"xxx", "\xC3\xA9z\xC3\xA9", {{'x', 'x', 'x'}, {0xE9, 'x', 'x'}, {0xE9, 'x', 0xE9},
                                     {0xE9, 'z', 0xE9}, {0xE9, 'z', 0xE9}}},
    };
    // Three characters are visited as 0, 2, 1 and the five of "ab\ncd" as 0, 2, 4, 1, 3, so the
    // line feed uses up the second step. The last case has five bytes for three characters; its
    // fourth and fifth steps write characters 0 and 2 again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listing);
        text.set_text(c.listing, 1);
        Corrupt reveal(text, c.reveal);
        reveal.start(10, 1);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            reveal.tick(ticks[i], 0);
            EXPECT_EQ(glyphs(), c.after[i]) << ticks[i];
        }
    }
}

TEST_F(Corruption, ALateTickCatchesUpAtOnce)
{
    const std::string listing(60, 'x');
    text.set_text(listing, 1);
    Corrupt reveal(text, std::string(60, 'a'));
    reveal.start(10, 1);
    const auto revealed = [this] {
        unsigned count = 0;
        for (const unsigned glyph : glyphs())
            count += glyph == 'a';
        return count;
    };
    // Steps 0 to 49 are due before 10.5; step 50 falls on it exactly and waits.
    reveal.tick(10.5f, 0.5f);
    EXPECT_EQ(revealed(), 50u);
    reveal.tick(11, 0.5f);
    EXPECT_EQ(revealed(), 60u);

    // A finished reveal does nothing more.
    text.set_glyph(0, 5);
    // start() does not reset the number of steps taken, so the glyph set by hand survives.
    reveal.start(20, 1);
    reveal.tick(30, 10);
    EXPECT_EQ(glyphs()[0], 1005u);
}

// A stride of 257 would visit only the first character of 257 again and again.
TEST_F(Corruption, RevealsTextsOfMultiplesOf257Whole)
{
    // The constructor moves the stride on to 258 for 257 characters, and to 259 for 514, because
    // 258 and 514 share the factor 2.
    for (const unsigned length : {257u, 514u}) {
        SCOPED_TRACE(length);
        text.set_text(std::string(length, 'x'), 1);
        Corrupt reveal(text, std::string(length, 'b'));
        reveal.start(0, 1);
        reveal.tick(100, 100);
        EXPECT_EQ(glyphs(), std::vector<unsigned>(length, 'b'));
    }
}

TEST_F(Corruption, RefusesInvalidUtf8)
{
    // The text ends in a lead byte without its continuation byte, and the constructor decodes it
    // at once, so no start() is needed.
    EXPECT_THROW(Corrupt(text, "ab\xC3"), StringCodec::invalid_sequence);
}

} // namespace
} // namespace Qor::Show
