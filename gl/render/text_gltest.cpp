#include "gl/render/text.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/framebuffer.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/render/renderpass.h"
#include "gl/render/tag.h"
#include "gl/render/texturing.h"
#include "gl/testing/drawing.h"
#include "gl/testing/loadtext.h"
#include "gl/vertexarray.h"
#include "gl/texture2d.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Qor::GL {
namespace {

using StringCodec::Utf8;

// A, B and C advance 8, with quads 6 by 10 from (1, -2); A and V kern by -2. Ascent 12, descent
// 3, capital height 10.
const char *const metrics_font = "ascent 12; descent 3; cap_height 10;\n"
                                 "glyph 65 { size 6 10; offset 1 -2; advance 8; };\n"
                                 "glyph 66 { size 6 10; offset 1 -2; advance 8; };\n"
                                 "glyph 67 { size 6 10; offset 1 -2; advance 8; };\n";

// The positions of the text's vertices.
std::vector<LinAl::Vector2> positions(const Text &text)
{
    const VertexArray &vertices = text.get_mesh().get_vertices();
    std::vector<LinAl::Vector2> result;
    for (unsigned i = 0; i < vertices.size(); ++i) {
        const float *v = vertices.get_data().data() + i * vertices.get_stride();
        result.emplace_back(v[2], v[3]);
    }
    return result;
}

std::vector<LinAl::Vector2> moved(std::vector<LinAl::Vector2> points, float dx, float dy)
{
    for (LinAl::Vector2 &p : points)
        p = LinAl::Vector2(p.x() + dx, p.y() + dy);
    return points;
}

class TextLayout : public testing::Test {
protected:
    void SetUp() override { Testing::load_text(Font::Loader(font), metrics_font); }

    Font font;
    Utf8::Decoder decoder;
};

TEST_F(TextLayout, ANewTextHasNoVerticesAndDrawsNothing)
{
    Text text(font);
    EXPECT_EQ(text.get_width(), 0);
    EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);
    Renderer renderer;
    text.render(renderer, Tag());
    text.set_text("AB", decoder);
    text.render(renderer, Tag());
    EXPECT_EQ(text.get_width(), 16);
    text.set_text("", decoder);
    EXPECT_EQ(text.get_width(), 0);
    EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);

    // A decoding error leaves the text empty, whether the layout needs the width first or not.
    for (const Text::HorizontalAlign align : {Text::LEFT, Text::CENTER}) {
        text.set_alignment(align, Text::BASELINE);
        text.set_text("AB", decoder);
        EXPECT_THROW(text.set_text(std::string("AB\x80") + "C", decoder),
                     StringCodec::invalid_sequence);
        EXPECT_EQ(text.get_width(), 0);
        EXPECT_EQ(text.get_mesh().get_n_vertices(), 0u);
        EXPECT_EQ(text.get_mesh().get_n_batches(), 0u);
    }
}

TEST_F(TextLayout, AlignmentMovesTheFontsLayout)
{
    Text text(font);
    text.set_text("ABC", decoder);
    EXPECT_EQ(text.get_width(), 24);
    const std::vector<LinAl::Vector2> layout = positions(text);
    ASSERT_EQ(layout.size(), 12u);
    EXPECT_EQ(layout[1], LinAl::Vector2(1, -2));
    EXPECT_EQ(layout[11], LinAl::Vector2(23, -2));

    struct Case {
        Text::HorizontalAlign horizontal;
        Text::VerticalAlign vertical;
        float dx, dy;
    };
    const Case cases[] = {
        {Text::LEFT, Text::BASELINE, 0, 0},   {Text::CENTER, Text::BASELINE, -12, 0},
        {Text::RIGHT, Text::BASELINE, -24, 0}, {Text::LEFT, Text::TOP, 0, -12},
        {Text::LEFT, Text::MIDDLE, 0, -5},     {Text::CENTER, Text::BOTTOM, -12, 3},
        {Text::RIGHT, Text::TOP, -24, -12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.vertical);
        text.set_alignment(c.horizontal, c.vertical);
        EXPECT_EQ(positions(text), moved(layout, c.dx, c.dy));
        // Set before the string, the alignment places it the same.
        Text first(font);
        first.set_alignment(c.horizontal, c.vertical);
        first.set_text("ABC", decoder);
        EXPECT_EQ(positions(first), positions(text));
    }

    // Out of range: refused, nothing moves.
    text.set_alignment(Text::CENTER, Text::TOP);
    const std::vector<LinAl::Vector2> before = positions(text);
    for (const auto &[h, v] : {std::pair{3, 1}, std::pair{1, 4}, std::pair{-1, 1}}) {
        try {
            text.set_alignment(Text::HorizontalAlign(h), Text::VerticalAlign(v));
            ADD_FAILURE() << h << " " << v;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Text::set_alignment");
        }
        EXPECT_EQ(positions(text), before);
    }
    // Clearing keeps the alignment for the next string.
    text.clear();
    EXPECT_EQ(text.get_width(), 0);
    text.set_text("ABC", decoder);
    EXPECT_EQ(positions(text), before);
}

TEST_F(TextLayout, ATechniqueNeedsTheFontsTexture)
{
    const Technique technique;
    EXPECT_THROW(Text(font, &technique), std::logic_error);
    Text text(font);
    EXPECT_THROW(text.set_technique(&technique), std::logic_error);
    text.set_technique(nullptr);
}

// Glyph A on the left 8 x 8 texels of a 16 x 8 sheet, V on the right; each glyph is red in its
// top half and blue (A) or green (V) in its bottom half, so that an upside-down texture shows.
std::string glyph_sheet()
{
    std::string texels;
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            const bool top = y >= 4;
            const bool v = x >= 8;
            texels += top ? std::string("\xff\x00\x00\xff", 4)
                          : v ? std::string("\x00\xff\x00\xff", 4) : std::string("\x00\x00\xff\xff", 4);
        }
    std::string escaped;
    for (char c : texels) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        escaped += hex;
    }
    return "texture { storage RGBA 16 8; filter NEAREST; raw_data \"" + escaped + "\"; };\n";
}

// 16 units square glyphs advancing 16, kerned by -4: "AV" is 28 wide.
const char *const av_glyphs = "glyph 65 { texcoords 0 0 0.5 1; size 16 16; advance 16; };\n"
                              "glyph 86 { texcoords 0.5 0 1 1; size 16 16; advance 16; };\n"
                              "kerning 65 86 -4;\n";

TEST(TextRendering, AVSitsWhereTheLayoutPutsIt)
{
    Font font;
    Testing::load_text(Font::Loader(font), glyph_sheet() + av_glyphs);
    Texture2D decoy;
    decoy.storage(RGBA, 1, 1);

    Technique technique;
    RenderPass &pass = technique.add_pass(Tag());
    Testing::load_text(RenderPass::Loader(pass), "texunit 0 \"diffuse_map\" { };");
    pass.set_texture(0, &decoy);
    std::unique_ptr<Program> program;
    if (!QOR_legacy_features) {
        program = std::make_unique<Program>("import unlit;\nconst bool use_diffuse_map = true;\n");
        pass.set_shader_program(program.get(), nullptr);
    }

    Text text(font, &technique);
    Utf8::Decoder decoder;
    text.set_text("AV", decoder);
    text.set_alignment(Text::CENTER, Text::BASELINE);
    // The original keeps its texture; the text's copy has the font's.
    const Technique &original = technique;
    EXPECT_EQ(original.get_pass(Tag()).get_texturing()->get_attached_texture(0), &decoy);

    // One unit per pixel, the origin at pixel (32, 32).
    Camera camera;
    camera.set_orthographic(64, 64);
    camera.set_depth_clip(-1, 1);
    Testing::clear_to_black();
    {
        Renderer renderer(&camera);
        text.render(renderer, Tag());
    }
    const Testing::Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, black{0, 0, 0};
    // A covers x from -14 to 2, V from -2 to 14 and is drawn over A; y from 0 to 16.
    struct Probe {
        int x, y;
        Testing::Rgb color;
    };
    for (const Probe &p : {Probe{-13, 12, red}, Probe{-13, 3, blue}, Probe{-3, 3, blue},
                           Probe{0, 3, green}, Probe{13, 3, green}, Probe{13, 12, red},
                           Probe{-15, 3, black}, Probe{15, 3, black}, Probe{0, -1, black},
                           Probe{0, 17, black}}) {
        EXPECT_EQ(Testing::read_pixel(32 + p.x, 32 + p.y), p.color) << p.x << ", " << p.y;
    }
    Program::unbind();
}

} // namespace
} // namespace Qor::GL
