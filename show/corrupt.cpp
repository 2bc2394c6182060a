/*
 * Overwrites cells of a CodeText that the action points to but does not own. A random run does all
 * its work in start(). A reveal maps its characters to cells in the constructor, and tick() then
 * writes them, timed from the beat that start() recorded.
 */
#include "show/corrupt.h"

#include "show/codetext.h"
#include "stringcodec/utf8.h"

#include <numeric>

namespace Qor::Show {

Corrupt::Corrupt(CodeText &code_text, unsigned first, unsigned count)
    : text(&code_text)
    , first_cell(first)
    , cell_count(count)
{}

Corrupt::Corrupt(CodeText &code_text, const std::string &reveal)
    : text(&code_text)
    , reveal_text(reveal)
    , characters(StringCodec::Utf8::Decoder().decode_string(reveal))
{
    cell_count = static_cast<unsigned>(characters.size());
    unsigned cell = 0;
    for (const StringCodec::unichar c : characters) {
        // The characters of "ab\ncd" get the cells 0, 1, 2, 2, 3.
        cells.push_back(cell);
        if (c != '\n')
            ++cell;
    }
    // A stride that shares a factor with the length would visit some characters never.
    if (cell_count > 0 && cell_count % stride == 0) {
        do
            ++stride;
        while (std::gcd(stride, cell_count) != 1);
    }
}

void Corrupt::start(float beat, float)
{
    start_beat = beat;
    if (is_reveal())
        return;
    for (unsigned i = 0; i < cell_count; ++i)
        text->set_glyph(first_cell + i, static_cast<unsigned>(random() % 255 + 1));
}

void Corrupt::tick(float beat, float)
{
    if (!is_reveal())
        return;
    // One character per 0.01 beat; a late frame catches up at once.
    while (revealed < reveal_text.size() &&
           beat > start_beat + static_cast<float>(revealed) * 0.01f)
        reveal_step();
}

void Corrupt::reveal_step()
{
    // Three characters come in the order 0, 2, 1, since 257 % 3 is 2. tick() counts bytes, so
    // multi-byte text takes more steps than cell_count, and the modulo then rewrites characters
    // already shown.
    const unsigned k = revealed * stride % cell_count;
    if (characters[k] != '\n')
        text->replace_glyph(cells[k], characters[k]);
    ++revealed;
}

} // namespace Qor::Show
