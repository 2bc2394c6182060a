#include "gl/render/font.h"

#include "core/key_error.h"
#include "datafile/collection.h"
#include "gl/color.h"
#include "gl/render/immediate.h"
#include "gl/render/primitivebuilder.h"
#include "gl/texture2d.h"
#include "gl/texunit.h"
#include "gl/vertexformat.h"
#include "stringcodec/utf8.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <utility>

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

// Reads a string's codes through the caller's decoder, taking ASCII bytes directly where the
// decoder is exactly UTF-8's, whose codes they are.
class CodeReader {
public:
    CodeReader(const std::string &text, Font::Decoder &decoder)
        : text_(text)
        , pos_(text.begin())
        , decoder_(decoder)
        , utf8_(typeid(decoder) == typeid(StringCodec::Utf8::Decoder))
    {}

    bool at_end() const { return pos_ == text_.end(); }

    Font::unichar next()
    {
        if (utf8_ && pos_ != text_.end()) {
            const auto byte = static_cast<unsigned char>(*pos_);
            if (byte < 0x80) {
                ++pos_;
                return byte;
            }
        }
        return decoder_.decode_char(text_, pos_);
    }

    // Whether codes may be read past the reader by Utf8::decode_valid, from position() on, as
    // next() would read them; skip_to moves past what was read so.
    bool reads_utf8() const { return utf8_; }
    const char *position() const { return text_.data() + (pos_ - text_.begin()); }
    void skip_to(const char *position) { pos_ = text_.begin() + (position - text_.data()); }

private:
    const std::string &text_;
    std::string::const_iterator pos_;
    Font::Decoder &decoder_;
    bool utf8_;
};

// The value under key, null for none.
template <typename Map>
const typename Map::mapped_type *find_value(const Map &map, const typename Map::key_type &key)
{
    const auto i = map.find(key);
    return i == map.end() ? nullptr : &i->second;
}

// table[first][second] = value, its row linked from *link where there is one.
template <typename Table>
void set_pair(Table &table, typename Table::key_type first,
              typename Table::mapped_type::key_type second,
              typename Table::mapped_type::mapped_type value,
              const typename Table::mapped_type **link)
{
    auto &row = table[first];
    row[second] = value;
    if (link)
        *link = &row;
}

// The glyph's quad, after moving the matrix by move_x.
PrimitiveBuilder::TexturedRect rect_of(const Font::Glyph &glyph, float move_x)
{
    return {
        move_x,   glyph.off_x, glyph.off_y, glyph.off_x + glyph.w, glyph.off_y + glyph.h, glyph.x1,
        glyph.y1, glyph.x2,    glyph.y2};
}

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
    obj->insert_glyph(glyph);
}

void Font::Loader::kerning(unsigned first, unsigned second, float distance)
{
    obj->set_kerning(static_cast<unichar>(first), static_cast<unichar>(second), distance);
}

void Font::Loader::ligature(unsigned first, unsigned second, unsigned code)
{
    obj->set_ligature(static_cast<unichar>(first), static_cast<unichar>(second),
                      static_cast<unichar>(code));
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
    if (!insert_glyph(glyph))
        throw key_error(glyph.code);
}

bool Font::insert_glyph(const Glyph &glyph)
{
    // The entry first: nothing changes when it cannot be made.
    CodeInfo &entry = get_table_entry(glyph.code);
    const auto [i, inserted] = glyphs_.emplace(glyph.code, glyph);
    if (inserted) {
        entry.glyph = &i->second;
        entry.quad = rect_of(glyph, 0);
        entry.advance = glyph.advance;
        entry.plain = glyph.code && !entry.ligatures;
    }
    return inserted;
}

void Font::set_kerning(unichar first, unichar second, float distance)
{
    CodeInfo &entry = get_table_entry(first);
    set_pair(kerning_, first, second, distance, &entry.kerning);
}

void Font::set_ligature(unichar first, unichar second, unichar code)
{
    CodeInfo &entry = get_table_entry(first);
    set_pair(ligatures_, first, second, code, &entry.ligatures);
    entry.plain = false;
}

const Font::CodeInfo Font::no_info;

const Font::CodeInfo *Font::get_info(unichar code) const
{
    // Pages exist only below code_table_end.
    const auto index = static_cast<std::uint32_t>(code);
    return index < code_table_end ? get_table_info(code) : get_info_beyond_table(code);
}

const Font::CodeInfo *Font::get_table_info(unichar code) const
{
    const auto index = static_cast<std::uint32_t>(code);
    const std::size_t page = index / 256;
    if (page < code_pages_.size() && code_pages_[page])
        return &(*code_pages_[page])[index % 256];
    return &no_info;
}

const Font::CodeInfo *Font::get_info_beyond_table(unichar code) const
{
    const CodeInfo *info = find_value(far_codes_, code);
    return info ? info : &no_info;
}

Font::CodeInfo &Font::get_table_entry(unichar code)
{
    const auto index = static_cast<std::uint32_t>(code);
    if (index >= code_table_end)
        return far_codes_[code];
    const std::size_t page = index / 256;
    if (code_pages_.size() <= page)
        code_pages_.resize(page + 1);
    if (!code_pages_[page])
        code_pages_[page] = std::make_unique<CodePage>();
    return (*code_pages_[page])[index % 256];
}

float Font::get_glyph_advance(unichar code, unichar next) const
{
    const CodeInfo &info = *get_info(code);
    return info.glyph ? advance_of(info, next) : 0;
}

float Font::advance_of(const CodeInfo &info, unichar next)
{
    const float *kerning = next && info.kerning ? find_value(*info.kerning, next) : nullptr;
    return kerning ? info.advance + *kerning : info.advance;
}

Font::unichar Font::get_ligature(unichar first, unichar second) const
{
    const CodeInfo &info = *get_info(first);
    const unichar *ligature = info.ligatures ? find_value(*info.ligatures, second) : nullptr;
    return ligature ? *ligature : 0;
}

float Font::get_string_width(const std::string &text, Decoder &decoder) const
{
    if (text.empty())
        return get_glyph_advance(0);
    CodeReader reader(text, decoder);
    unichar code = reader.next();
    float width = 0;
    while (!reader.at_end()) {
        const unichar next = reader.next();
        if (code)
            width += get_glyph_advance(code, next);
        code = next;
    }
    return width + get_glyph_advance(code);
}

float Font::build_string(const std::string &text, Decoder &decoder, PrimitiveBuilder &builder) const
{
    MatrixScope scope(builder.matrix);
    if (text.empty())
        return get_glyph_advance(0);
    // The glyphs go to the builder in runs.
    std::array<PrimitiveBuilder::TexturedRect, 64> run;
    unsigned queued = 0;
    const auto build_run = [&] {
        builder.textured_rects(run.data(), std::exchange(queued, 0));
    };
    float width = 0;
    try {
        CodeReader reader(text, decoder);
        unichar code = reader.next();
        const CodeInfo *info = get_info(code);
        // Whether code follows a handled code (drawn, or found without a glyph), and whether a
        // ligature took it: such codes are skipped, and so is code 0 after a handled code.
        bool follows_handled = false;
        bool taken = false;
        // The last drawn glyph's info; none after code 0. Where that glyph is the code just
        // before, without a ligature, its advance before this code is known from the width.
        const CodeInfo *last = &no_info;
        bool last_is_previous = false;
        float previous_advance = 0;
        // Codes that decode without an error after a code that is drawn as it stands, without
        // a ligature, take the general steps below with what they fix left out, on the same
        // state, which stays in registers.
        const bool runs = reader.reads_utf8();
        const char *const end = text.data() + text.size();
        unichar valid;
        for (;;) {
            const char *pos = runs ? reader.position() : end;
            while (!taken && info->plain &&
                   (valid = StringCodec::Utf8::decode_valid(pos, end)) != -1) {
                const float advance = info->kerning ? advance_of(*info, valid) : info->advance;
                width += advance;
                const float move = last_is_previous ? previous_advance
                                   : last->glyph    ? advance_of(*last, code)
                                                    : 0;
                PrimitiveBuilder::TexturedRect &quad = run[queued++];
                quad = info->quad;
                quad.move_x = move;
                if (queued == run.size())
                    build_run();
                last = info;
                follows_handled = true;
                last_is_previous = true;
                previous_advance = advance;
                code = valid;
                info = get_table_info(valid);
            }
            if (runs)
                reader.skip_to(pos);
            const bool at_end = reader.at_end();
            const unichar next = at_end ? 0 : reader.next();
            const CodeInfo *next_info = at_end ? &no_info : get_info(next);
            const float advance = info->glyph ? advance_of(*info, next) : 0;
            // The width as get_string_width sums it: every code but 0 before the next one,
            // ligatures aside, and the last code whatever it is.
            if (code || at_end)
                width += advance;
            const bool handled = !taken && (code || !follows_handled);
            taken = false;
            bool drawn_as_is = false;
            if (handled) {
                unichar glyph_code = code;
                const CodeInfo *glyph_info = info;
                if (info->ligatures) {
                    if (const unichar *ligature = find_value(*info->ligatures, next)) {
                        glyph_code = *ligature;
                        glyph_info = get_info(glyph_code);
                        taken = true;
                    }
                }
                if (glyph_info->glyph) {
                    const float move = !last->glyph                 ? 0
                                       : last_is_previous && !taken ? previous_advance
                                                                    : advance_of(*last, glyph_code);
                    PrimitiveBuilder::TexturedRect &quad = run[queued++];
                    quad = glyph_info->quad;
                    quad.move_x = move;
                    if (queued == run.size())
                        build_run();
                    // Code 0 moves nothing, as in the width.
                    last = glyph_code ? glyph_info : &no_info;
                    drawn_as_is = glyph_code && !taken;
                }
            }
            if (at_end)
                break;
            follows_handled = handled;
            last_is_previous = drawn_as_is;
            previous_advance = advance;
            code = next;
            info = next_info;
        }
    } catch (...) {
        // The glyphs before a decoding error are built all the same.
        build_run();
        throw;
    }
    build_run();
    return width;
}

void Font::build_glyph(const Glyph &glyph, PrimitiveBuilder &builder) const
{
    const PrimitiveBuilder::TexturedRect rect = rect_of(glyph, 0);
    builder.textured_rects(&rect, 1);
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
