#include "gl/render/font.h"

#include "core/key_error.h"
#include "datafile/collection.h"
#include "gl/color.h"
#include "gl/render/immediate.h"
#include "gl/render/primitivebuilder.h"
#include "gl/texture2d.h"
#include "gl/texunit.h"
#include "gl/vertexformat.h"

#include <memory>
#include <stdexcept>

namespace Qor::GL {

namespace {

// Pushes a builder's matrix stack for a scope.
class MatrixScope {
public:
    explicit MatrixScope(MatrixStack &stack)
        : stack_(stack)
    {
        stack_.push();
    }
    ~MatrixScope() { stack_.pop(); }
    MatrixScope(const MatrixScope &) = delete;
    MatrixScope &operator=(const MatrixScope &) = delete;

private:
    MatrixStack &stack_;
};

// Puts back the texture of unit 0 with its fixed-function enable flag, or empties the unit.
class UnitZeroRestore {
public:
    UnitZeroRestore()
        : previous_(Texture::get_bound(0))
        , enabled_(TexUnit::get_unit(0).is_enabled())
    {}
    ~UnitZeroRestore()
    {
        if (previous_)
            previous_->bind_to(0, enabled_);
        else
            Texture::unbind_from(0);
    }
    UnitZeroRestore(const UnitZeroRestore &) = delete;
    UnitZeroRestore &operator=(const UnitZeroRestore &) = delete;

private:
    const Texture *previous_;
    bool enabled_;
};

} // namespace

// ---- glyph loader ----

Font::Glyph::Loader::Loader(Glyph &glyph)
    : ObjectLoader<Glyph>(glyph)
{
    add("texcoords", &Loader::texcoords);
    add("size", &Glyph::w, &Glyph::h);
    add("offset", &Glyph::off_x, &Glyph::off_y);
    add("advance", &Glyph::advance);
}

void Font::Glyph::Loader::texcoords(float x1, float y1, float x2, float y2)
{
    obj->x1 = x1;
    obj->y1 = y1;
    obj->x2 = x2;
    obj->y2 = y2;
}

// ---- font loader ----

Font::Loader::Loader(Font &font)
    : CollectionObjectLoader<Font>(font)
{
    add_keywords();
}

Font::Loader::Loader(Font &font, DataFile::Collection &collection)
    : CollectionObjectLoader<Font>(font, collection)
{
    add_keywords();
}

void Font::Loader::add_keywords()
{
    add("native_size", &Font::native_size_);
    add("ascent", &Font::ascent_);
    add("cap_height", &Font::cap_height_);
    add("descent", &Font::descent_);
    add("texture", &Loader::inline_texture);
    add("texture", &Loader::named_texture);
    add("glyph", &Loader::glyph);
    add("kerning", &Loader::kerning);
    add("ligature", &Loader::ligature);
    add("x_height", &Font::x_height_);
}

void Font::Loader::inline_texture()
{
    auto texture = std::make_unique<Texture2D>();
    Texture2D::Loader loader(*texture);
    load_sub(loader);
    obj->texture_ = nullptr;
    obj->texture_ = RefPtr<const Texture2D>(texture.release());
}

void Font::Loader::named_texture(const std::string &name)
{
    obj->set_texture(get_collection().get<Texture2D>(name));
}

void Font::Loader::glyph(unsigned code)
{
    Glyph glyph;
    glyph.code = static_cast<unichar>(code);
    Glyph::Loader loader(glyph);
    load_sub(loader);
    obj->glyphs_.emplace(glyph.code, glyph);
}

void Font::Loader::kerning(unsigned first, unsigned second, float distance)
{
    obj->set_kerning(static_cast<unichar>(first), static_cast<unichar>(second), distance);
}

void Font::Loader::ligature(unsigned first, unsigned second, unsigned code)
{
    obj->ligatures_[{static_cast<unichar>(first), static_cast<unichar>(second)}] =
        static_cast<unichar>(code);
}

// ---- font ----

Font::Font() = default;

Font::~Font() = default;

void Font::set_texture(const Texture2D &texture)
{
    texture_ = nullptr;
    texture_ = RefPtr<const Texture2D>::unowned(&texture);
}

const Texture2D &Font::get_texture() const
{
    if (!texture_)
        throw std::logic_error("No texture");
    return *texture_;
}

void Font::add_glyph(const Glyph &glyph)
{
    if (!glyphs_.emplace(glyph.code, glyph).second)
        throw key_error(glyph.code);
}

void Font::set_kerning(unichar first, unichar second, float distance)
{
    kerning_[{first, second}] = distance;
}

const Font::Glyph *Font::find_glyph(unichar code) const
{
    const auto i = glyphs_.find(code);
    return i == glyphs_.end() ? nullptr : &i->second;
}

float Font::get_glyph_advance(unichar code, unichar next) const
{
    const Glyph *glyph = find_glyph(code);
    return glyph ? advance_of(*glyph, next) : 0;
}

float Font::advance_of(const Glyph &glyph, unichar next) const
{
    if (!next || kerning_.empty())
        return glyph.advance;
    const auto kern = kerning_.find({glyph.code, next});
    return kern == kerning_.end() ? glyph.advance : glyph.advance + kern->second;
}

Font::unichar Font::get_ligature(unichar first, unichar second) const
{
    const auto i = ligatures_.find({first, second});
    return i == ligatures_.end() ? 0 : i->second;
}

float Font::get_string_width(const std::string &text, Decoder &decoder) const
{
    if (text.empty())
        return get_glyph_advance(0);
    auto pos = text.begin();
    unichar code = decoder.decode_char(text, pos);
    float width = 0;
    while (pos != text.end()) {
        const unichar next = decoder.decode_char(text, pos);
        if (code)
            width += get_glyph_advance(code, next);
        code = next;
    }
    return width + get_glyph_advance(code);
}

void Font::build_string(const std::string &text, Decoder &decoder, PrimitiveBuilder &builder) const
{
    MatrixScope scope(builder.matrix);
    const auto end = text.end();
    auto pos = text.begin();
    // The code waiting to be drawn (0: none) and the glyph that the next one follows.
    unichar pending = 0;
    const Glyph *last = nullptr;
    while (pending || pos != end) {
        if (!pending)
            pending = decoder.decode_char(text, pos);
        const unichar next = pos == end ? 0 : decoder.decode_char(text, pos);
        unichar code = pending;
        pending = next;
        if (!ligatures_.empty()) {
            const auto ligature = ligatures_.find({code, next});
            if (ligature != ligatures_.end()) {
                code = ligature->second;
                pending = 0;
            }
        }
        const Glyph *glyph = find_glyph(code);
        if (!glyph)
            continue;
        if (last)
            builder.matrix *= Matrix::translation({advance_of(*last, code), 0, 0});
        build_glyph(*glyph, builder);
        // Code 0 moves nothing, as in the width.
        last = code ? glyph : nullptr;
    }
}

void Font::build_glyph(const Glyph &glyph, PrimitiveBuilder &builder) const
{
    const float left = glyph.off_x;
    const float right = glyph.off_x + glyph.w;
    const float bottom = glyph.off_y;
    const float top = glyph.off_y + glyph.h;
    builder.begin(TRIANGLE_STRIP);
    builder.texcoord(glyph.x1, glyph.y2);
    builder.vertex(left, top);
    builder.texcoord(glyph.x1, glyph.y1);
    builder.vertex(left, bottom);
    builder.texcoord(glyph.x2, glyph.y2);
    builder.vertex(right, top);
    builder.texcoord(glyph.x2, glyph.y1);
    builder.vertex(right, bottom);
    builder.end();
}

void Font::draw_string(const std::string &text, Decoder &decoder, const Color &color) const
{
    const Texture2D &texture = get_texture();
    UnitZeroRestore restore;
    texture.bind_to(0, true);
    Immediate immediate((TEXCOORD2, COLOR4_UBYTE, VERTEX2));
    immediate.color(color.r, color.g, color.b, color.a);
    build_string(text, decoder, immediate);
}

} // namespace Qor::GL
