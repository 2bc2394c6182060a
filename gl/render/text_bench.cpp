// 100,000 characters of mixed text (English with kerned pairs and ligatures, accented Latin,
// box drawing, and characters the font lacks) laid out into the mesh of a Text, beside a plain
// loop that decodes the same UTF-8 by hand, looks each glyph up in a flat table
// and writes its four vertices. Run with a display (xvfb-run -a): meshes need a GL context.

#include "gl/render/font.h"
#include "gl/render/text.h"
#include "gl/testing/loadtext.h"
#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"
#include "stringcodec/utf8.h"

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;
using namespace Qor::GL;
using StringCodec::unichar;

constexpr unsigned character_count = 100000;

// ASCII, Latin-1, box drawing and three ligatures on a 32 x 16 grid, advances varying a little;
// twenty kerned pairs.
std::string font_file()
{
    std::vector<unichar> codes;
    for (unichar c = 32; c < 127; ++c)
        codes.push_back(c);
    for (unichar c = 160; c < 256; ++c)
        codes.push_back(c);
    for (unichar c = 0x2500; c < 0x2580; ++c)
        codes.push_back(c);
    for (unichar c = 0xFB00; c < 0xFB03; ++c)
        codes.push_back(c);
    std::string file;
    for (unsigned cell = 0; cell < codes.size(); ++cell) {
        const float x1 = float(cell % 32) / 32;
        const float y2 = 1 - float(cell / 32) / 16;
        file += "glyph " + std::to_string(codes[cell]) + " { texcoords " + std::to_string(x1) +
                " " + std::to_string(y2 - 0.9f / 16) + " " + std::to_string(x1 + 0.9f / 32) +
                " " + std::to_string(y2) + "; size 0.5625 1; offset 0 -0.25; advance " +
                std::to_string(0.5625f + float(codes[cell] % 5) * 0.01f) + "; };\n";
    }
    for (const char *pair : {"AV", "AW", "AT", "Av", "Aw", "Ay", "LT", "LV", "LY", "PA", "TA",
                             "Ta", "Te", "To", "VA", "Va", "Ve", "WA", "Wa", "Yo"})
        file += "kerning " + std::to_string(pair[0]) + " " + std::to_string(pair[1]) + " -0.0625;\n";
    file += "ligature 102 102 64256;\nligature 102 105 64257;\nligature 102 108 64258;\n";
    return file;
}

// The paragraph repeated and cut after character_count characters.
std::string mixed_text()
{
    const std::string paragraph =
        "AVATAR Toys of Wales: a fine, affluent flat; the offer's final. "
        "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e \xc3\xa0 la fa\xc3\xa7on \xc2\xbd \xc2\xb1 "
        "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90 \xe2\x94\x82ok\xe2\x94\x82 "
        "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98 \xe6\x97\xa5\xe6\x9c\xac "
        "LYNX PAVED Yonder Water Vendetta.\n";
    StringCodec::Utf8::Decoder decoder;
    std::string text;
    unsigned count = 0;
    while (count < character_count) {
        for (auto pos = paragraph.begin(); pos != paragraph.end() && count < character_count;
             ++count) {
            const auto first = pos;
            decoder.decode_char(paragraph, pos);
            text.append(first, pos);
        }
    }
    return text;
}

// What the plain loop knows of a glyph; codes without one have present false.
struct FlatGlyph {
    float s1 = 0, t1 = 0, s2 = 0, t2 = 0, left = 0, bottom = 0, right = 0, top = 0, advance = 0;
    bool present = false;
};

struct Setup {
    Setup()
        : window(display, 64, 64, false)
        , context(window, Graphics::GLOptions())
        , text(mixed_text())
        , flat(0x10000)
    {
        Testing::load_text(Font::Loader(font), font_file());
        for (const auto &[code, g] : font.get_glyphs())
            flat[std::size_t(code)] = {g.x1,          g.y1,          g.x2,
                                       g.y2,          g.off_x,       g.off_y,
                                       g.off_x + g.w, g.off_y + g.h, g.advance,
                                       true};
    }

    Graphics::Display display;
    Graphics::Window window;
    Graphics::GLContext context;
    Font font;
    std::string text;
    std::vector<FlatGlyph> flat;
};

Setup &setup()
{
    static Setup s;
    return s;
}

// Valid UTF-8 of at most three bytes, as the text holds.
unichar decode(const std::string &text, std::size_t &i)
{
    const auto byte = [&](std::size_t k) { return unichar(static_cast<unsigned char>(text[k])); };
    const unichar lead = byte(i);
    if (lead < 0x80) {
        i += 1;
        return lead;
    }
    if (lead < 0xE0) {
        const unichar c = ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        i += 2;
        return c;
    }
    const unichar c = ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    i += 3;
    return c;
}

void qor_text_layout(benchmark::State &state)
{
    Setup &s = setup();
    Text text(s.font);
    StringCodec::Utf8::Decoder decoder;
    for (auto _ : state) {
        text.set_text(s.text, decoder);
        benchmark::DoNotOptimize(text.get_mesh().get_n_vertices());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * character_count);
}

void plain_loop(benchmark::State &state)
{
    Setup &s = setup();
    std::vector<float> vertices;
    for (auto _ : state) {
        vertices.clear();
        float pen = 0;
        for (std::size_t i = 0; i < s.text.size();) {
            const FlatGlyph &g = s.flat[std::size_t(decode(s.text, i))];
            if (!g.present)
                continue;
            const float quad[16] = {g.s1, g.t2, pen + g.left,  g.top,    //
                                    g.s1, g.t1, pen + g.left,  g.bottom, //
                                    g.s2, g.t2, pen + g.right, g.top,    //
                                    g.s2, g.t1, pen + g.right, g.bottom};
            vertices.insert(vertices.end(), quad, quad + 16);
            pen += g.advance;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * character_count);
}

} // namespace

BENCHMARK(qor_text_layout)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond);
