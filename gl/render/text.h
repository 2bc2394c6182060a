#ifndef QOR_GL_RENDER_TEXT_H_
#define QOR_GL_RENDER_TEXT_H_

#include "gl/render/font.h"
#include "gl/render/mesh.h"
#include "gl/render/object.h"
#include "gl/render/renderable.h"
#include "gl/render/technique.h"

#include <string>

namespace Qor::GL {

// A line of text drawn with a font: a mesh of the font's glyph quads, drawn through an object
// with a copy of a technique whose "diffuse_map" texture slots hold the font's texture. The
// line is aligned horizontally by a fraction of its width left of the origin and vertically by
// one of the font's metrics; changing the alignment moves the vertices it has. A text without
// a technique draws nothing.
class Text : public Renderable {
public:
    enum HorizontalAlign : int {
        LEFT,
        CENTER,
        RIGHT,
    };

    enum VerticalAlign : int {
        BOTTOM,   // the descenders' reach
        BASELINE, // the origin
        MIDDLE,   // half the capital height
        TOP,      // the ascent
    };

    // Neither is owned; the font must outlive the text. With a technique, as set_technique.
    explicit Text(const Font &font, const Technique *technique = nullptr);
    ~Text() override;

    // Draws with a copy of the technique, the font's texture in every "diffuse_map" slot
    // (std::logic_error "No texture" when the font has none; nothing changes then). Null draws
    // nothing.
    void set_technique(const Technique *technique);
    // Lays the string out anew, at the current alignment. Decoding errors pass as the
    // decoder's mode says; a text that throws is left empty.
    void set_text(const std::string &text, Font::Decoder &decoder);
    // std::invalid_argument "Text::set_alignment" for a value beyond the enumerations; nothing
    // changes then. Reads the font's metrics now: later changes of them do not move the text.
    void set_alignment(HorizontalAlign horizontal, VerticalAlign vertical);
    // The fraction of the width left of the origin, and the height above the baseline that
    // goes to the origin.
    void set_alignment(float horizontal, float vertical);
    // Removes the string; the alignment stays.
    void clear();

    float get_width() const { return width_; }
    // Texture coordinates of unit 0 and two-component positions, a triangle strip per glyph.
    const Mesh &get_mesh() const { return mesh_; }

    void render(Renderer &renderer, const Tag &tag) const override;

private:
    // Builds the string into the mesh, offset for the alignment as if it were width wide; its
    // width.
    float lay_out(const std::string &text, Font::Decoder &decoder, float width);

    const Font *font_;
    Mesh mesh_;
    Object object_;
    Technique technique_;
    float horizontal_align_ = 0;
    // The vertical alignment value with its sign reversed: added to every y.
    float vertical_offset_ = 0;
    float width_ = 0;
};

} // namespace Qor::GL

#endif
