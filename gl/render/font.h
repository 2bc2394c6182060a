#ifndef QOR_GL_RENDER_FONT_H_
#define QOR_GL_RENDER_FONT_H_

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "datafile/collectionobjectloader.h"
#include "gl/render/primitivebuilder.h"
#include "stringcodec/codec.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {

struct Color;
class Texture2D;

// A texture font: one texture with every glyph image, each glyph's texture rectangle, quad and
// advance, kerning between pairs of codes, ligatures that replace pairs, and vertical metrics,
// all in font units (the font never scales by its native size). A string becomes one textured
// triangle-strip quad per glyph along the baseline, built through any primitive builder at its
// current matrix. Codes are what the caller's decoder returns.
class Font : private NonCopyable {
public:
    using unichar = StringCodec::unichar;
    using Decoder = StringCodec::Codec::Decoder;

    struct Glyph {
        // "texcoords" x1 y1 x2 y2, "size" w h, "offset" off_x off_y, "advance".
        class Loader : public DataFile::ObjectLoader<Glyph> {
        public:
            explicit Loader(Glyph &glyph);

        private:
            void texcoords(float x1, float y1, float x2, float y2);
        };

        unichar code = 0;
        // The texture rectangle: left, bottom, right, top.
        float x1 = 0;
        float y1 = 0;
        float x2 = 1;
        float y2 = 1;
        // The quad's size, and its bottom left corner from the pen on the baseline.
        float w = 1;
        float h = 1;
        float off_x = 0;
        float off_y = 0;
        float advance = 1;
    };

    // "native_size", "ascent", "cap_height", "descent", "x_height" (numbers); "texture" with a
    // block (a texture the font owns, read without the collection) or with the name of a
    // collection item (not owned; no_collection for a loader without one); "glyph" with a code
    // and the glyph's statements, where a code given again keeps the first glyph; "kerning"
    // first, second, distance and "ligature" first, second, code, where a pair given again
    // takes the new value. A failing texture or glyph changes nothing.
    class Loader : public DataFile::CollectionObjectLoader<Font> {
    public:
        explicit Loader(Font &font);
        Loader(Font &font, DataFile::Collection &collection);

    private:
        void add_keywords();
        void inline_texture();
        void named_texture(const std::string &name);
        void glyph(unsigned code);
        void kerning(unsigned first, unsigned second, float distance);
        void ligature(unsigned first, unsigned second, unsigned code);
    };

    Font();
    // Deletes the texture when the font owns it.
    ~Font();

    // Held without ownership; the texture must outlive its use by the font.
    void set_texture(const Texture2D &texture);
    // std::logic_error "No texture" when the font has none.
    const Texture2D &get_texture() const;

    float get_native_size() const { return native_size_; }
    float get_ascent() const { return ascent_; }
    // How far descenders reach below the baseline.
    float get_descent() const { return descent_; }
    float get_cap_height() const { return cap_height_; }
    float get_x_height() const { return x_height_; }

    // key_error with the code when the code has a glyph already; nothing changes then.
    void add_glyph(const Glyph &glyph);
    const std::map<unichar, Glyph> &get_glyphs() const { return glyphs_; }
    // Inserts or replaces.
    void set_kerning(unichar first, unichar second, float distance);

    // The glyph's advance plus the kerning of (code, next) when next is not 0; 0 for a code
    // without a glyph.
    float get_glyph_advance(unichar code, unichar next = 0) const;
    // The code that replaces the pair, 0 for none.
    unichar get_ligature(unichar first, unichar second) const;

    // The sum of the advances with kerning, the last glyph's advance included, without
    // ligatures; codes without a glyph add nothing. The empty string is the advance of code 0.
    float get_string_width(const std::string &text, Decoder &decoder) const;
    // One quad per drawn glyph, the first at the builder's current matrix, each following one
    // moved along x by the previous one's advance with kerning. A pair with a ligature draws
    // the ligature, which is not combined again; codes without a glyph draw nothing and do not
    // move the pen. The builder's matrix is left as it was, also when building throws. Returns
    // the string's width as get_string_width gives it, found on the way.
    float build_string(const std::string &text, Decoder &decoder, PrimitiveBuilder &builder) const;
    // A triangle strip of four vertices: left top, left bottom, right top, right bottom, with
    // texture coordinates of unit 0.
    void build_glyph(const Glyph &glyph, PrimitiveBuilder &builder) const;
    // Draws at once through fixed-function GL, with the texture on unit 0 and the colour;
    // unit 0 gets back what it held, also when drawing throws. "No texture" without one.
    void draw_string(const std::string &text, Decoder &decoder, const Color &color) const;

private:
    // Values of code pairs by the first code, then by the second.
    template <typename T>
    using PairTable = std::map<unichar, std::map<unichar, T>>;

    // What layout asks of a code: its glyph with its quad, and the pairs that it starts; null
    // for none.
    struct CodeInfo {
        const Glyph *glyph = nullptr;
        // The glyph's, not moved.
        PrimitiveBuilder::TexturedRect quad{};
        // The glyph's.
        float advance = 0;
        // With a glyph, without ligatures, and not code 0.
        bool plain = false;
        const std::map<unichar, float> *kerning = nullptr;
        const std::map<unichar, unichar> *ligatures = nullptr;
    };
    // The infos of Unicode's codes, on pages of 256 made for the first entry.
    using CodePage = std::array<CodeInfo, 256>;
    static constexpr std::uint32_t code_table_end = 0x110000;
    // Of every code that has none.
    static const CodeInfo no_info;

    // Whether the code was new.
    bool insert_glyph(const Glyph &glyph);
    void set_ligature(unichar first, unichar second, unichar code);
    // The code's entry, or no_info; never null.
    const CodeInfo *get_info(unichar code) const;
    // For codes below code_table_end.
    const CodeInfo *get_table_info(unichar code) const;
    // For codes such as -1 that the pages leave out.
    const CodeInfo *get_info_beyond_table(unichar code) const;
    // Made where missing.
    CodeInfo &get_table_entry(unichar code);
    // The advance of info's glyph with the kerning before next (none for 0).
    static float advance_of(const CodeInfo &info, unichar next);

    // Owned when the font loaded it inline.
    RefPtr<const Texture2D> texture_;
    float native_size_ = 1;
    float ascent_ = 1;
    float descent_ = 0;
    float cap_height_ = 1;
    float x_height_ = 0.5f;
    std::map<unichar, Glyph> glyphs_;
    PairTable<float> kerning_;
    PairTable<unichar> ligatures_;
    // Indexed by code / 256: the layout's lookups, which the tables above hold too.
    std::vector<std::unique_ptr<CodePage>> code_pages_;
    // The entries of codes from code_table_end on.
    std::map<unichar, CodeInfo> far_codes_;
};

} // namespace Qor::GL

#endif
