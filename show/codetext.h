#ifndef QOR_SHOW_CODETEXT_H_
#define QOR_SHOW_CODETEXT_H_

#include "core/noncopyable.h"
#include "gl/animation/animatedobject.h"
#include "gl/render/mesh.h"
#include "gl/render/object.h"
#include "stringcodec/codec.h"

#include <cstddef>
#include <exception>
#include <string>

namespace Qor::DataFile {
class Collection;
class data_error;
} // namespace Qor::DataFile

namespace Qor::GL {
class Font;
}

namespace Qor::Show {

// A program listing as one glyph mesh, drawn through an animated object whose shaders
// highlight one listing line. Every glyph is a cell of four vertices (left top, left bottom,
// right top, right bottom) counted over the whole text, whose glyph can be changed without
// moving it. Each vertex carries its glyph's texture coordinates, the listing line of its
// glyph (attribute 1) and its glyph's centre relative to the first glyph's (attribute 6).
class CodeText : private NonCopyable {
public:
    // The font "vga.font" and the technique "code.tech" of the collection; the technique's
    // shaders take the uniforms "highlight" and "origin".
    explicit CodeText(DataFile::Collection &collection);
    ~CodeText();

    // Lays the text out in lines of height scale, centred on the origin. A number between
    // backticks tags the glyphs after it with that listing line; the tags draw nothing, nor do
    // characters the font has no glyph for. Invalid UTF-8 throws, and so do tags that are no
    // integer or are not closed on their line (lexical_error).
    void set_text(const std::string &text, float scale);
    // Whether set_text takes the text, for a listing as it is loaded: a DataFile::data_error
    // naming the source and the line of the first invalid UTF-8, or the line and column of the
    // first tag that is no integer or is not closed on its line.
    static void check_text(const std::string &text, const std::string &source);
    // The error of the listing's text at the offset, at its line and column; the column counts
    // characters, as a listing may hold any letters.
    static DataFile::data_error error_at(const std::string &text, std::size_t offset,
                                         const std::string &source, const std::exception &cause);
    void highlight(unsigned line);
    // A code of the font texture's 32 by 8 grid of glyphs; nothing for a cell the text lacks.
    void set_glyph(unsigned cell, unsigned code);
    // The font's glyph of the code point; nothing for a cell the text lacks or a code point
    // the font has no glyph for.
    void replace_glyph(unsigned cell, StringCodec::unichar code_point);

    unsigned get_n_cells() const { return mesh.get_n_vertices() / 4; }
    const GL::Mesh &get_mesh() const { return mesh; }
    GL::AnimatedObject &get_object() { return animated; }

private:
    // Writes the texture coordinates of the cell's four vertices.
    void set_texcoords(unsigned cell, const float (&texcoords)[4][2]);
    void center_glyphs(float width, float height);

    const GL::Font *font;
    GL::Mesh mesh;
    GL::Object object;
    GL::AnimatedObject animated;
};

} // namespace Qor::Show

#endif
