/*
 * Turns a listing with backtick tags into a mesh of glyph quads and changes single glyphs in it
 * afterwards. Laying out and checking share one splitter, so they cut a text into the same pieces
 * and differ only in what they do with each. The layout moves a matrix along the lines while
 * glyphs are built, then centres the finished mesh and gives each vertex its glyph's offset. Later
 * glyph changes rewrite texture coordinates alone, four vertices to a cell.
 */
#include "show/codetext.h"

#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/matrix.h"
#include "gl/programdata.h"
#include "gl/render/font.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/primitivebuilder.h"
#include "gl/render/technique.h"
#include "gl/vertexarray.h"
#include "gl/vertexformat.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/utf8.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <algorithm>

namespace Qor::Show {

namespace {

using GL::Matrix;
using LinAl::Vector3;

const GL::VertexFormat &vertex_format()
{
    // Eight floats a vertex: texture coordinates at 0, the listing line at 2, the glyph's offset
    // at 3 and the position at 5. A static inside the function is built on first use, in time for
    // the constants below.
    static const GL::VertexFormat format = (GL::TEXCOORD2, GL::ATTRIB1, 1, GL::ATTRIB2, 6, GL::VERTEX3);
    return format;
}

const int texcoord_at = vertex_format().offset(GL::TEXCOORD2);
const int glyph_offset_at = vertex_format().offset(GL::make_indexed_component(GL::ATTRIB2, 6));
const int position_at = vertex_format().offset(GL::VERTEX3);

// Collects vertices without making primitives of them.
class DummyBuilder : public GL::PrimitiveBuilder {
public:
    explicit DummyBuilder(GL::VertexArray &array)
        : GL::PrimitiveBuilder(array)
    {}

protected:
    void begin_() override {}
    void end_() override {}
    void element_(unsigned) override {}
};

// The pieces of a listing in order: runs of glyphs, the tags between backticks and the line
// breaks, one more at the end. at is the offset of the piece being handed over, or of a tag not
// closed on its line: lexical_error "unterminated line marker".
template <typename Glyphs, typename Tag, typename LineBreak>
void split_listing(const std::string &text, std::size_t &at, Glyphs glyphs, Tag tag,
                   LineBreak line_break)
{
    std::size_t run = 0;
    // i runs one past the last character, so the end of the text counts as a line end and even an
    // empty text gets one line break.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool line_end = i == text.size() || text[i] == '\n';
        if (!line_end && text[i] != '`')
            continue;
        if (i > run) {
            at = run;
            glyphs(text.substr(run, i - run));
        }
        at = i;
        run = i + 1;
        if (line_end) {
            line_break();
            continue;
        }
        // Whichever comes first decides: a line break before the closing backtick leaves the tag
        // open. For "a`3`b" the pieces are the run "a", the tag "3", the run "b" and a line break.
        const std::size_t close = text.find_first_of("`\n", i + 1);
        if (close == std::string::npos || text[close] != '`')
            throw lexical_error("unterminated line marker");
        at = i + 1;
        tag(text.substr(i + 1, close - i - 1));
        i = close;
        run = close + 1;
    }
}

// The listing line of the offset, from 1.
unsigned line_at(const std::string &text, std::size_t offset)
{
    return static_cast<unsigned>(
        1 + std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

} // namespace

CodeText::CodeText(DataFile::Collection &collection)
    : font(&collection.get<GL::Font>("vga.font"))
    , mesh(vertex_format())
    , object(&mesh, &GL::Technique::get_with_pass(collection, "code.tech"))
    , animated(object)
{}

CodeText::~CodeText() = default;

void CodeText::set_text(const std::string &text, float scale)
{
    mesh.clear();
    try {
        StringCodec::Utf8::Decoder decoder;
        GL::MeshBuilder builder(mesh);
        builder.matrix = Matrix::scaling(Vector3(scale, scale, scale));
        // Puts the first line below y = 0, with its lower edge at -scale; each line break lowers
        // that by another scale.
        builder.matrix *= Matrix::translation(Vector3(0, -1, 0));

        float width = 0;
        const auto glyphs = [&](const std::string &run) {
            font->build_string(run, decoder, builder);
            // Only after the run is built, so that the next run on the line starts where this one
            // ends.
            builder.matrix *= Matrix::translation(
                Vector3(font->get_string_width(run, decoder), 0, 0));
        };
        const auto tag = [&](const std::string &listing_line) {
            // Stays in force for the vertices that follow, over line breaks too, until the next
            // tag.
            builder.attrib(1, static_cast<float>(lexical_cast<int>(listing_line)));
        };
        const auto line_break = [&] {
            width = std::max(width, builder.matrix.top()[12]);
            const float y = builder.matrix.top()[13];
            builder.matrix = Matrix::translation(Vector3(0, y - scale, 0));
            builder.matrix *= Matrix::scaling(Vector3(scale, scale, scale));
        };
        std::size_t at = 0;
        split_listing(text, at, glyphs, tag, line_break);

        // With scale 1 the height is the number of lines, a final line break or not.
        float height = -builder.matrix.top()[13] - 1;
        if (!text.empty() && text.back() == '\n')
            height -= 1;
        center_glyphs(width, height);
    } catch (...) {
        // Glyphs built before the error would otherwise stay, not yet centred.
        mesh.clear();
        throw;
    }
}

void CodeText::check_text(const std::string &text, const std::string &source)
{
    std::size_t at = 0;
    try {
        StringCodec::Utf8::Decoder decoder;
        split_listing(
            text, at, [&](const std::string &run) { decoder.decode_string(run); },
            [](const std::string &tag) { lexical_cast<int>(tag); }, [] {});
    } catch (const lexical_error &e) {
        throw error_at(text, at, source, e);
    } catch (const StringCodec::invalid_sequence &e) {
        // at is the start of the whole run, not of the bad bytes, so only the line is certain and
        // no column is given.
        throw DataFile::data_error(source, line_at(text, at), e);
    }
}

DataFile::data_error CodeText::error_at(const std::string &text, std::size_t offset,
                                        const std::string &source, const std::exception &cause)
{
    // Searching from offset - 1 skips a break at the offset itself; for offset 0 that would wrap
    // round and search the whole text.
    const std::size_t line_break = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    const std::size_t line_start = line_break == std::string::npos ? 0 : line_break + 1;
    // Leaves out UTF-8 continuation bytes: in "é`x`" the x is the fourth byte but stands in column
    // 3.
    const auto column =
        1 + std::count_if(text.begin() + static_cast<long>(line_start),
                          text.begin() + static_cast<long>(offset),
                          [](char c) { return (c & 0xc0) != 0x80; });
    return DataFile::data_error(source, line_at(text, offset), static_cast<unsigned>(column),
                                cause);
}

// Takes the text as laid out from x = 0 to width and downwards from y = 0. For "ab\nc" at scale 1
// both sizes are 2, so the centre of a moves from (0.5, -0.5) to (-0.5, 0.5) and becomes the
// origin; c, then centred on (-0.5, -0.5), gets the offset (0, -1). Without cells the origin is
// zero.
void CodeText::center_glyphs(float width, float height)
{
    const unsigned cells = get_n_cells();
    float origin[2] = {0, 0};
    for (unsigned cell = 0; cell < cells; ++cell) {
        float center[2] = {0, 0};
        for (unsigned i = 4 * cell; i < 4 * cell + 4; ++i) {
            float *position = mesh.modify_vertex(i) + position_at;
            position[0] -= 0.5f * width;
            position[1] += 0.5f * height;
            center[0] += position[0];
            center[1] += position[1];
        }
        center[0] /= 4;
        center[1] /= 4;
        if (cell == 0)
            std::copy_n(center, 2, origin);
        for (unsigned i = 4 * cell; i < 4 * cell + 4; ++i) {
            float *offset = mesh.modify_vertex(i) + glyph_offset_at;
            offset[0] = center[0] - origin[0];
            offset[1] = center[1] - origin[1];
        }
    }
    animated.get_shader_data().uniform("origin", origin[0], origin[1]);
}

void CodeText::highlight(unsigned line)
{
    animated.get_shader_data().uniform("highlight", static_cast<float>(line));
}

void CodeText::set_glyph(unsigned cell, unsigned code)
{
    const float column = static_cast<float>(code % 32) * 0.03125f;
    const float top = 1 - static_cast<float>(code / 32) * 0.125f;
    // 0.9 of the column's width and 32/33 of the row's height, from its top left.
    const float right = column + 0.028125f;
    const float bottom = top - 0.12121212f;
    set_texcoords(cell, {{column, top}, {column, bottom}, {right, top}, {right, bottom}});
}

void CodeText::replace_glyph(unsigned cell, StringCodec::unichar code_point)
{
    if (cell >= get_n_cells())
        return;
    std::string bytes;
    // Throws for a code point that cannot be encoded, before the mesh is touched.
    StringCodec::Utf8::Encoder().encode_char(code_point, bytes);
    // Built aside to learn the font's texture coordinates; the positions are thrown away, so the
    // cell stays where it is.
    GL::VertexArray scratch(vertex_format());
    DummyBuilder builder(scratch);
    StringCodec::Utf8::Decoder decoder;
    font->build_string(bytes, decoder, builder);
    // A code point without a glyph builds nothing.
    if (scratch.size() < 4)
        return;
    float texcoords[4][2];
    for (unsigned i = 0; i < 4; ++i)
        std::copy_n(scratch.get_data().data() + i * scratch.get_stride() + texcoord_at, 2,
                    texcoords[i]);
    set_texcoords(cell, texcoords);
}

void CodeText::set_texcoords(unsigned cell, const float (&texcoords)[4][2])
{
    // set_glyph() relies on this check, as it has none of its own.
    if (cell >= get_n_cells())
        return;
    for (unsigned i = 0; i < 4; ++i)
        std::copy_n(texcoords[i], 2, mesh.modify_vertex(4 * cell + i) + texcoord_at);
}

} // namespace Qor::Show
