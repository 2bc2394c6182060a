/*
 * Keeps a glyph mesh in step with a string, an alignment and a technique. Setting a string
 * rebuilds the mesh with the current offset already in its vertices, while a change of alignment
 * shifts the vertices in place and needs neither string nor decoder. Both paths share the width
 * and the two alignment members, which therefore have to describe the mesh whenever a call
 * returns.
 */
#include "gl/render/text.h"

#include "gl/matrix.h"
#include "gl/render/meshbuilder.h"
#include "gl/texture2d.h"
#include "gl/vertexformat.h"

#include <cmath>
#include <stdexcept>

namespace Qor::GL {

Text::Text(const Font &font, const Technique *technique)
    : font_(&font)
    , mesh_((TEXCOORD2, VERTEX2))
{
    object_.set_mesh(0, &mesh_);
    if (technique)
        set_technique(technique);
}

Text::~Text() = default;

void Text::set_technique(const Technique *technique)
{
    if (!technique) {
        object_.set_technique(0, nullptr);
        return;
    }
    // Fetched before technique_ is touched, so that a throw here leaves the technique in use as it
    // was.
    const Texture2D &texture = font_->get_texture();
    technique_ = *technique;
    technique_.replace_texture("diffuse_map", &texture);
    object_.set_technique(0, &technique_);
}

void Text::set_text(const std::string &text, Font::Decoder &decoder)
{
    clear();
    try {
        // Left aligned, the layout needs no width first: its offset is zero for any finite
        // width.
        if (horizontal_align_ == 0) {
            width_ = lay_out(text, decoder, 0);
            if (std::isfinite(width_))
                return;
            // An infinite or NaN width times zero is NaN, not zero, so this layout is dropped and
            // built again with the real width in its offset.
            clear();
        }
        width_ = font_->get_string_width(text, decoder);
        lay_out(text, decoder, width_);
    } catch (...) {
        clear();
        throw;
    }
}

float Text::lay_out(const std::string &text, Font::Decoder &decoder, float width)
{
    MeshBuilder builder(mesh_);
    builder.matrix *= Matrix::translation({-horizontal_align_ * width, vertical_offset_, 0});
    return font_->build_string(text, decoder, builder);
}

void Text::set_alignment(HorizontalAlign horizontal, VerticalAlign vertical)
{
    // Indexed by HorizontalAlign, so the order has to match LEFT, CENTER, RIGHT.
    static constexpr float fractions[] = {0, 0.5f, 1};
    if (horizontal < LEFT || horizontal > RIGHT)
        throw std::invalid_argument("Text::set_alignment");
    float value = 0;
    switch (vertical) {
    case BOTTOM:
        // A descent of 3 gives -3, which the other overload turns into an offset of +3.
        value = -font_->get_descent();
        break;
    case BASELINE:
        value = 0;
        break;
    case MIDDLE:
        value = 0.5f * font_->get_cap_height();
        break;
    case TOP:
        value = font_->get_ascent();
        break;
    default:
        throw std::invalid_argument("Text::set_alignment");
    }
    set_alignment(fractions[horizontal], value);
}

void Text::set_alignment(float horizontal, float vertical)
{
    if (horizontal == horizontal_align_ && -vertical == vertical_offset_)
        return;
    // The vertices already contain the old offset, so only the difference is added, taken before
    // the members are overwritten. From left to centre at width 24, dx is (0 - 0.5) * 24 = -12.
    const float dx = (horizontal_align_ - horizontal) * width_;
    const float dy = -vertical - vertical_offset_;
    horizontal_align_ = horizontal;
    vertical_offset_ = -vertical;
    const int position = mesh_.get_vertices().get_format().offset(VERTEX2);
    const unsigned count = mesh_.get_n_vertices();
    for (unsigned i = 0; i < count; ++i) {
        float *vertex = mesh_.modify_vertex(i) + position;
        vertex[0] += dx;
        vertex[1] += dy;
    }
}

void Text::clear()
{
    mesh_.clear();
    width_ = 0;
}

void Text::render(Renderer &renderer, const Tag &tag) const
{
    // Without a technique the object would refuse to draw level 0.
    if (object_.get_technique(0))
        object_.render(renderer, tag);
}

} // namespace Qor::GL
