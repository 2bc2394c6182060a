#include "gl/render/font.h"

#include "core/key_error.h"
#include "datafile/data_error.h"
#include "gl/color.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/render/primitivebuilder.h"
#include "gl/stack_underflow.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"
#include "gl/vertexarray.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using StringCodec::Utf8;

// One glyph vertex as the font builds it.
struct Vertex {
    float s, t, x, y;

    friend bool operator==(const Vertex &, const Vertex &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Vertex &v)
    {
        return out << "(" << v.s << ", " << v.t << " at " << v.x << ", " << v.y << ")";
    }
};

struct RecordedVertices {
    VertexArray vertices{(TEXCOORD2, VERTEX2)};
};

// Keeps the vertices and the primitives that a font builds.
class Recorder : private RecordedVertices, public PrimitiveBuilder {
public:
    struct Primitive {
        PrimitiveType type;
        std::vector<unsigned> elements;
    };

    Recorder()
        : PrimitiveBuilder(vertices)
    {}

    std::vector<Primitive> primitives;

    Vertex vertex_at(unsigned i) const
    {
        const float *v = vertices.get_data().data() + i * vertices.get_stride();
        return {v[0], v[1], v[2], v[3]};
    }
    unsigned vertex_count() const { return vertices.size(); }
    // The bottom left corner of each quad, in building order.
    std::vector<LinAl::Vector2> corners() const
    {
        std::vector<LinAl::Vector2> result;
        for (const Primitive &p : primitives) {
            const Vertex v = vertex_at(p.elements.at(1));
            result.emplace_back(v.x, v.y);
        }
        return result;
    }

protected:
    void begin_() override { primitives.push_back({get_type(), {}}); }
    void end_() override {}
    void element_(unsigned index) override { primitives.back().elements.push_back(index); }
};

void load(Font &font, const std::string &text)
{
    Testing::load_text(Font::Loader(font), text, "test.font");
}

// Codes 65 (A), 86 (V), 102 (f), 105 (i), 64258 (the fl ligature), 9608 (full block) and the
// replacement character advance 8; A and V kern by -1, f i and f f make ligatures.
const char *const test_font = "glyph 65 { advance 8; size 6 10; offset 1 -2; "
                              "texcoords 0.25 0.5 0.375 0.75; };\n"
                              "glyph 86 { advance 8; };\n"
                              "glyph 102 { advance 8; };\n"
                              "glyph 105 { advance 8; };\n"
                              "glyph 64257 { advance 12; };\n"
                              "glyph 64256 { advance 14; };\n"
                              "glyph 9608 { advance 8; };\n"
                              "glyph 65533 { advance 8; };\n"
                              "kerning 65 86 -1;\n"
                              "ligature 102 105 64257;\n"
                              "ligature 102 102 64256;\n";

TEST(Font, LoadsMetricsGlyphsKerningAndLigatures)
{
    const Font defaults;
    EXPECT_EQ(defaults.get_native_size(), 1);
    EXPECT_EQ(defaults.get_ascent(), 1);
    EXPECT_EQ(defaults.get_descent(), 0);
    EXPECT_EQ(defaults.get_cap_height(), 1);
    EXPECT_EQ(defaults.get_x_height(), 0.5f);

    Font font;

    load(font, "native_size 16; ascent 12; cap_height 10; descent 3.5;\n"
                                "x_height 7;\n"
                                "glyph 65 { texcoords 0.1 0.2 0.3 0.4; size 5 6; offset -1 -2; "
                                "advance 7; };\n"
                                "glyph 66 { advance 9; };\n"
                                "glyph 65 { advance 100; };\n"
                                "kerning 65 66 -1; kerning 65 66 -2;\n"
                                "ligature 65 66 67; ligature 65 66 68;\n");
    EXPECT_EQ(font.get_native_size(), 16);
    EXPECT_EQ(font.get_ascent(), 12);
    EXPECT_EQ(font.get_cap_height(), 10);
    EXPECT_EQ(font.get_descent(), 3.5f);
    EXPECT_EQ(font.get_x_height(), 7);

    ASSERT_EQ(font.get_glyphs().size(), 2u);
    // The first glyph of a code stays.
    const Font::Glyph &a = font.get_glyphs().at(65);
    EXPECT_EQ(a.code, 65);
    EXPECT_EQ((std::vector<float>{a.x1, a.y1, a.x2, a.y2, a.w, a.h, a.off_x, a.off_y, a.advance}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 5, 6, -1, -2, 7}));
    const Font::Glyph &b = font.get_glyphs().at(66);
    EXPECT_EQ((std::vector<float>{b.x1, b.y1, b.x2, b.y2, b.w, b.h, b.off_x, b.off_y, b.advance}),
              (std::vector<float>{0, 0, 1, 1, 1, 1, 0, 0, 9}));
    // A pair given again takes the later value.
    EXPECT_EQ(font.get_glyph_advance(65, 66), 5);
    EXPECT_EQ(font.get_ligature(65, 66), 68);
    EXPECT_EQ(font.get_ligature(66, 65), 0);
}

TEST(Font, LoaderErrorsChangeNothing)
{
    Font font;
    load(font, "glyph 65 { advance 3; };");
    const std::string failing[] = {
        // An error inside a glyph block.
        "glyph 66 { advance 4; size 1; };",
        "glyph 66 { advance 4; bogus 1; };",
        // A texture name needs the collection.
        "texture \"glyphs.tex2d\";",
        "ligature 1 2;",
        "kerning 65 66;",
    };
    for (const std::string &text : failing) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Testing::load_text(Font::Loader(font), text), DataFile::data_error);
        EXPECT_EQ(font.get_glyphs().size(), 1u);
        EXPECT_EQ(font.get_glyph_advance(65), 3);
    }
    try {
        Testing::load_text(Font::Loader(font), "\ntexture \"glyphs.tex2d\";", "f.font");
        ADD_FAILURE() << "a name without a collection";
    } catch (const DataFile::data_error &e) {
        EXPECT_STREQ(e.what(), "f.font:2: Qor::DataFile::no_collection (Qor::GL::Font)");
    }
    EXPECT_THROW(font.get_texture(), std::logic_error);
    Utf8::Decoder decoder;
    EXPECT_THROW(font.draw_string("A", decoder, Color()), std::logic_error);
}

TEST(Font, AddGlyphRefusesATakenCode)
{
    Font font;
    Font::Glyph glyph;
    glyph.code = 65;
    glyph.advance = 3;
    font.add_glyph(glyph);
    glyph.advance = 4;
    try {
        font.add_glyph(glyph);
        ADD_FAILURE() << "added twice";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "int(65)");
    }
    EXPECT_EQ(font.get_glyph_advance(65), 3);
}

TEST(Font, AdvancesAddKerningOnlyBeforeANextCode)
{
    Font font;
    load(font, test_font);
    // A pair whose second code is 0 is never used.
    font.set_kerning(65, 0, 5);
    font.set_kerning(86, 65, 0.5f);
    struct Case {
        Font::unichar code, next;
        float advance;
    };
    for (const Case &c : {Case{65, 0, 8}, Case{65, 86, 7}, Case{86, 65, 8.5f}, Case{65, 65, 8},
                          Case{66, 86, 0}, Case{66, 0, 0}, Case{-1, 0, 0}}) {
        EXPECT_EQ(font.get_glyph_advance(c.code, c.next), c.advance) << c.code << " " << c.next;
    }
}

TEST(Font, StringWidthsSumAdvancesWithoutLigatures)
{
    Font font;
    load(font, test_font);
    Utf8::Decoder decoder;
    struct Case {
        const char *text;
        float width;
    };
    // "\u2588" has a glyph, "?" and "\u00e9" have none.
    for (const Case &c : {Case{"", 0}, Case{"A", 8}, Case{"AV", 15}, Case{"VA", 16},
                          Case{"A?V", 16}, Case{"fi", 16}, Case{"ffi", 24},
                          Case{"\xe2\x96\x88\xc3\xa9V", 16}}) {
        EXPECT_EQ(font.get_string_width(c.text, decoder), c.width) << c.text;
        // Building finds the same width on the way.
        Recorder builder;
        EXPECT_EQ(font.build_string(c.text, decoder, builder), c.width) << c.text;
    }

    // The empty string is as wide as a glyph of code 0.
    Font::Glyph zero;
    zero.advance = 3;
    font.add_glyph(zero);
    EXPECT_EQ(font.get_string_width("", decoder), 3);

    // Code 0 adds nothing before a next code and draws only where it does not follow a code
    // that was laid out; the glyph after it does not move.
    struct ZeroCase {
        std::string text;
        float width;
        std::vector<LinAl::Vector2> corners;
    };
    for (const ZeroCase &c : {ZeroCase{"", 3, {}}, ZeroCase{std::string(1, '\0'), 3, {{0, 0}}},
                              ZeroCase{std::string("\0A", 2), 8, {{0, 0}, {1, -2}}},
                              ZeroCase{std::string("A\0V", 3), 16, {{1, -2}, {7, 0}}},
                              ZeroCase{std::string("A\0", 2), 11, {{1, -2}}},
                              ZeroCase{std::string("A\0\0", 3), 11, {{1, -2}, {8, 0}}}}) {
        Recorder builder;
        EXPECT_EQ(font.get_string_width(c.text, decoder), c.width) << c.text.size();
        EXPECT_EQ(font.build_string(c.text, decoder, builder), c.width) << c.text.size();
        EXPECT_EQ(builder.corners(), c.corners) << c.text.size();
    }
}

TEST(Font, GlyphQuadIsAStripWithTextureCoordinatesUpright)
{
    Font font;
    load(font, test_font);
    Recorder builder;
    builder.matrix = Matrix::translation({10, 20, 0});
    font.build_glyph(font.get_glyphs().at(65), builder);
    ASSERT_EQ(builder.primitives.size(), 1u);
    EXPECT_EQ(builder.primitives[0].type, TRIANGLE_STRIP);
    EXPECT_EQ(builder.primitives[0].elements, (std::vector<unsigned>{0, 1, 2, 3}));
    // Left top, left bottom, right top, right bottom, moved by the builder's matrix.
    EXPECT_EQ(builder.vertex_at(0), (Vertex{0.25f, 0.75f, 11, 28}));
    EXPECT_EQ(builder.vertex_at(1), (Vertex{0.25f, 0.5f, 11, 18}));
    EXPECT_EQ(builder.vertex_at(2), (Vertex{0.375f, 0.75f, 17, 28}));
    EXPECT_EQ(builder.vertex_at(3), (Vertex{0.375f, 0.5f, 17, 18}));
}

// Each quad's left edge on the pen after its glyph's x offset, in building order.
std::vector<float> pen_positions(const Font &font, const std::string &text)
{
    Recorder builder;
    Utf8::Decoder decoder;
    font.build_string(text, decoder, builder);
    std::vector<float> pens;
    for (const Recorder::Primitive &p : builder.primitives)
        pens.push_back(builder.vertex_at(p.elements.at(1)).x);
    return pens;
}

TEST(Font, StringsLayOutAlongTheBaselineWithKerningAndLigatures)
{
    Font font;
    load(font, test_font);
    struct Case {
        const char *text;
        std::vector<float> pens;
    };
    // A's quad starts 1 right of its pen; missing glyphs neither draw nor move the pen; a
    // ligature is not combined again.
    for (const Case &c : {Case{"", {}}, Case{"AV", {1, 7}}, Case{"VA", {0, 9}},
                          Case{"A?V", {1, 7}}, Case{"?", {}}, Case{"fi", {0}},
                          Case{"ffi", {0, 14}}, Case{"fff", {0, 14}}, Case{"fif", {0, 12}},
                          Case{"\xe2\x96\x88V", {0, 8}}, Case{"A\xf0\x9f\x98\x80V", {1, 7}}}) {
        EXPECT_EQ(pen_positions(font, c.text), c.pens) << c.text;
    }

    Recorder builder;
    Utf8::Decoder decoder;
    font.build_string("fi", decoder, builder);
    ASSERT_EQ(builder.vertex_count(), 4u);
    EXPECT_EQ(builder.vertex_at(1), (Vertex{0, 0, 0, 0}));
    EXPECT_EQ(builder.vertex_at(2), (Vertex{1, 1, 1, 1}));
}

// After building, the builder's stack holds only the matrix it had before.
void expect_matrix_restored(Recorder &builder, const Matrix &before)
{
    Testing::expect_near(builder.matrix.top(), before);
    EXPECT_THROW(builder.matrix.pop(), stack_underflow);
}

TEST(Font, BuildingStartsAtAndRestoresTheBuildersMatrix)
{
    Font font;
    load(font, test_font);
    Recorder builder;
    const Matrix start = Matrix::translation({100, 50, 0}) * Matrix::scaling({2, 2, 2});
    builder.matrix = start;
    Utf8::Decoder decoder;
    font.build_string("AV", decoder, builder);
    EXPECT_EQ(builder.corners(), (std::vector<LinAl::Vector2>{{102, 46}, {114, 50}}));
    expect_matrix_restored(builder, start);

    font.build_string("", decoder, builder);
    EXPECT_EQ(builder.primitives.size(), 2u);
    expect_matrix_restored(builder, start);

    // A builder's error passes, and the matrix is popped all the same.
    builder.begin(POINTS);
    EXPECT_THROW(font.build_string("A", decoder, builder), invalid_operation);
    builder.end();
    expect_matrix_restored(builder, start);
}

TEST(Font, MalformedTextFollowsTheDecodersErrorMode)
{
    Font font;
    load(font, test_font);
    // A stray byte, an overlong form, and a sequence cut off by the end of the string.
    const std::string text = std::string("A\x80V\xc0\xafV") + "A\xe2\x96";
    Recorder builder;
    Utf8::Decoder throwing;
    EXPECT_THROW(font.build_string(text, throwing, builder), StringCodec::invalid_sequence);
    EXPECT_THROW(font.get_string_width(text, throwing), StringCodec::invalid_sequence);
    expect_matrix_restored(builder, Matrix());

    Utf8::Decoder ignoring(StringCodec::IGNORE_ERRORS);
    Recorder ignored;
    font.build_string(text, ignoring, ignored);
    EXPECT_EQ(ignored.corners().size(), 4u);
    // The width sees the gaps, where the layout kerns A V across one.
    EXPECT_EQ(ignored.corners()[1].x(), 7);
    EXPECT_EQ(font.get_string_width(text, ignoring), 32);

    // Transliteration draws the replacement character's glyph for each bad sequence.
    Utf8::Decoder replacing(StringCodec::TRANSLITERATE);
    Recorder replaced;
    font.build_string(text, replacing, replaced);
    EXPECT_EQ(replaced.corners().size(), 7u);

    // After a drawn glyph, sequences that are nearly valid UTF-8 lay out as the codes that the
    // decoder makes of them: an overlong form of two and of three bytes, a surrogate, a
    // non-character, and cut-off sequences before ASCII and at the end.
    for (const std::string bad : {"\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbe",
                                  "\xc3V", "\xe2\x96V", "\xe2\x96"}) {
        const std::string text = "A" + bad + "V";
        StringCodec::ustring codes;
        replacing.decode(text, codes);
        std::string decoded;
        Utf8::Encoder().encode(codes, decoded);
        Recorder from_text, from_codes;
        font.build_string(text, replacing, from_text);
        font.build_string(decoded, replacing, from_codes);
        EXPECT_EQ(from_text.corners(), from_codes.corners()) << text;
        EXPECT_EQ(font.get_string_width(text, replacing), font.get_string_width(decoded, replacing))
            << text;
    }
}

} // namespace
} // namespace Qor::GL
