#ifndef QOR_SHOW_CORRUPT_H_
#define QOR_SHOW_CORRUPT_H_

#include "demoscene/action.h"
#include "stringcodec/codec.h"

#include <random>
#include <string>
#include <vector>

namespace Qor::Show {

class CodeText;

// Damages the shown listing by changing the glyphs of its cells, never their places. A random
// corruption fills a run of cells with random glyphs of the font's grid when it starts; a
// reveal writes the characters of another text into the cells one by one, one per 0.01 beat,
// in a scrambled order, until the new text stands over the old one. A reveal runs once in the
// life of the action; a random run draws new glyphs at every start.
class Corrupt : public DemoScene::Action {
public:
    // Random glyphs into cell_count cells from first_cell. Neither kind of action owns the text.
    Corrupt(CodeText &text, unsigned first_cell, unsigned cell_count);
    // Reveals the UTF-8 text, each character but line feeds into the cell of its place in the
    // text; StringCodec::invalid_sequence for invalid UTF-8.
    Corrupt(CodeText &text, const std::string &reveal_text);

    void validate() const override {}
    void start(float start_beat, float duration) override;
    void tick(float beat, float delta) override;

private:
    bool is_reveal() const { return !reveal_text.empty(); }
    void reveal_step();

    CodeText *text;
    unsigned first_cell = 0;
    unsigned cell_count;
    std::string reveal_text;
    float start_beat = 0;
    // The minimal standard generator, seeded with 1.
    std::minstd_rand random;
    unsigned revealed = 0;

    // The reveal text's characters, and the cell of each (that of the next character for a
    // line feed).
    StringCodec::ustring characters;
    std::vector<unsigned> cells;
    // Visits every character once in cell_count steps.
    unsigned stride = 257;
};

} // namespace Qor::Show

#endif
