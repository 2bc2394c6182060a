/*
 * Maps image formats to GL pixel formats and answers questions about a format's components, sizes,
 * sRGB forms and needed extensions. Most answers come by reduction: get_unsized_pixelformat drops
 * the component size, get_base_pixelformat also drops sRGB, and the counting and sizing functions
 * switch on the reduced value. The conversions between forms hand back a format they have no case
 * for, while the lookups that cannot answer throw invalid_argument. Apart from the extension
 * checks, nothing here keeps state.
 */
#include "gl/pixelformat.h"

#include "gl/enumtext.h"
#include "gl/extensions/arb_depth_buffer_float.h"
#include "gl/extensions/arb_depth_texture.h"
#include "gl/extensions/arb_texture_float.h"
#include "gl/extensions/arb_texture_rg.h"
#include "gl/extensions/ext_bgra.h"
#include "gl/extensions/ext_texture_srgb.h"
#include "gl/extensions/ext_texture_srgb_r8.h"
#include "gl/extensions/ext_texture_srgb_rg8.h"
#include "gl/extensions/oes_required_internalformat.h"
#include "gl/extensions/oes_texture_stencil8.h"
#include "gl/extensions/require.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

// The table that operator>> searches. A new unsized member can be read from text only once it has
// a row here.
constexpr EnumText<PixelFormat> pixelformat_texts[] = {
    {"STENCIL_INDEX", STENCIL_INDEX},
    {"DEPTH_COMPONENT", DEPTH_COMPONENT},
    {"RED", RED},
    {"RG", RG},
    {"RGB", RGB},
    {"RGBA", RGBA},
    {"BGR", BGR},
    {"BGRA", BGRA},
    {"SRGB", SRGB},
    {"SRGB_ALPHA", SRGB_ALPHA},
    {"LUMINANCE", LUMINANCE},
    {"LUMINANCE_ALPHA", LUMINANCE_ALPHA},
    {"SLUMINANCE", SLUMINANCE},
    {"SLUMINANCE_ALPHA", SLUMINANCE_ALPHA},
};

} // namespace

// Describes the bytes as they lie in memory, so the filler formats map to four components: for
// RGBX, GL must still step over the fourth byte of each pixel.
PixelFormat pixelformat_from_graphics(Graphics::PixelFormat format)
{
    switch (format) {
    case Graphics::LUMINANCE: return LUMINANCE;
    case Graphics::LUMINANCE_ALPHA: return LUMINANCE_ALPHA;
    case Graphics::RGB: return RGB;
    case Graphics::RGBA:
    case Graphics::RGBX: return RGBA;
    case Graphics::BGR: return BGR;
    case Graphics::BGRA:
    case Graphics::BGRX: return BGRA;
    default: throw std::invalid_argument("pixelformat_from_graphics");
    }
}

// Names the channels worth storing, not their order in memory. BGRX with srgb set becomes RGB and
// then SRGB, while the client format of the same image stays BGRA.
PixelFormat storage_pixelformat_from_graphics(Graphics::PixelFormat format, bool srgb)
{
    PixelFormat result;
    switch (format) {
    case Graphics::RGBX:
    case Graphics::BGR:
    case Graphics::BGRX: result = RGB; break;
    case Graphics::BGRA: result = RGBA; break;
    // The remaining formats are stored as they are read, and a palette image is refused by the
    // exception from this call.
    default: result = pixelformat_from_graphics(format);
    }
    return srgb ? get_srgb_pixelformat(result) : result;
}

// A format without a case, such as RGBA or BGR, comes back unchanged, so reducing twice gives the
// same result. SR8 and SRG8 lose their sRGB property here, as there is no unsized sRGB form of red
// or red-green.
PixelFormat get_unsized_pixelformat(PixelFormat format)
{
    switch (format) {
    case R8:
    case SR8:
    case R16F:
    case R32F: return RED;
    case RG8:
    case SRG8:
    case RG16F:
    case RG32F: return RG;
    case RGB8:
    case RGB16F:
    case RGB32F: return RGB;
    case RGBA8:
    case RGBA16F:
    case RGBA32F: return RGBA;
    case DEPTH_COMPONENT16:
    case DEPTH_COMPONENT24:
    case DEPTH_COMPONENT32:
    case DEPTH_COMPONENT32F: return DEPTH_COMPONENT;
    case LUMINANCE8: return LUMINANCE;
    case LUMINANCE8_ALPHA8: return LUMINANCE_ALPHA;
    case SRGB8: return SRGB;
    case SRGB8_ALPHA8: return SRGB_ALPHA;
    case SLUMINANCE8: return SLUMINANCE;
    case SLUMINANCE8_ALPHA8: return SLUMINANCE_ALPHA;
    default: return format;
    }
}

// Works in two steps: SRGB8_ALPHA8 is first reduced to SRGB_ALPHA and then to RGBA.
PixelFormat get_base_pixelformat(PixelFormat format)
{
    switch (PixelFormat unsized = get_unsized_pixelformat(format)) {
    case SRGB: return RGB;
    case SRGB_ALPHA: return RGBA;
    case SLUMINANCE: return LUMINANCE;
    case SLUMINANCE_ALPHA: return LUMINANCE_ALPHA;
    default: return unsized;
    }
}

// Keeps a sized format sized and an unsized one unsized. Formats without a case, among them those
// that are sRGB already, come back unchanged and without an error, so a caller cannot take the
// result to be sRGB.
PixelFormat get_srgb_pixelformat(PixelFormat format)
{
    switch (format) {
    case RGB: return SRGB;
    case RGBA: return SRGB_ALPHA;
    case LUMINANCE: return SLUMINANCE;
    case LUMINANCE_ALPHA: return SLUMINANCE_ALPHA;
    case RGB8: return SRGB8;
    case RGBA8: return SRGB8_ALPHA8;
    case LUMINANCE8: return SLUMINANCE8;
    case LUMINANCE8_ALPHA8: return SLUMINANCE8_ALPHA8;
    default: return format;
    }
}

// The size that the format already has is ignored, but sRGB is kept: RGBA8 with size 4 gives
// RGBA32F, and SRGB with size 1 gives SRGB8.
PixelFormat get_sized_pixelformat(PixelFormat format, unsigned size)
{
    // Must come before any use of pick, which indexes a four-element array with size - 1; a size
    // of 0 would wrap around.
    if (size == 0 || size > 4)
        throw std::invalid_argument("get_sized_pixelformat");

    // Columns by component size 1 to 4; 0 where there is no such member.
    auto pick = [size](PixelFormat s1, PixelFormat s2, PixelFormat s3, PixelFormat s4) {
        const PixelFormat by_size[] = {s1, s2, s3, s4};
        if (!by_size[size - 1])
            throw std::invalid_argument("get_sized_pixelformat");
        return by_size[size - 1];
    };
    // Zero can mark an empty column because no member of PixelFormat has that value.
    constexpr PixelFormat none = PixelFormat(0);
    switch (get_unsized_pixelformat(format)) {
    case RED: return pick(R8, R16F, none, R32F);
    case RG: return pick(RG8, RG16F, none, RG32F);
    case RGB: return pick(RGB8, RGB16F, none, RGB32F);
    case RGBA: return pick(RGBA8, RGBA16F, none, RGBA32F);
    case DEPTH_COMPONENT:
        // Handled outside the table because two members have 4-byte depth, and the context's
        // extensions decide between them.
        if (size == 4)
            return ARB_depth_buffer_float ? DEPTH_COMPONENT32F : DEPTH_COMPONENT32;
        return pick(none, DEPTH_COMPONENT16, DEPTH_COMPONENT24, none);
    case LUMINANCE: return pick(LUMINANCE8, none, none, none);
    case LUMINANCE_ALPHA: return pick(LUMINANCE8_ALPHA8, none, none, none);
    case SRGB: return pick(SRGB8, none, none, none);
    case SRGB_ALPHA: return pick(SRGB8_ALPHA8, none, none, none);
    case SLUMINANCE: return pick(SLUMINANCE8, none, none, none);
    case SLUMINANCE_ALPHA: return pick(SLUMINANCE8_ALPHA8, none, none, none);
    default: throw std::invalid_argument("get_sized_pixelformat");
    }
}

// Looks at the base form so that a sized depth format counts as depth too: DEPTH_COMPONENT16 also
// ends up with 4 bytes. BGR, BGRA and STENCIL_INDEX have no sized form and throw.
PixelFormat get_default_sized_pixelformat(PixelFormat format)
{
    const bool depth = get_base_pixelformat(format) == DEPTH_COMPONENT;
    return get_sized_pixelformat(format, depth ? 4 : 1);
}

// Sized and sRGB formats need no cases of their own, since SLUMINANCE8_ALPHA8 arrives here as
// LUMINANCE_ALPHA and counts 2. An unknown value passes through the reduction and throws.
unsigned get_component_count(PixelFormat format)
{
    switch (get_base_pixelformat(format)) {
    case STENCIL_INDEX:
    case DEPTH_COMPONENT:
    case RED:
    case LUMINANCE: return 1;
    case RG:
    case LUMINANCE_ALPHA: return 2;
    case RGB:
    case BGR: return 3;
    case RGBA:
    case BGRA: return 4;
    default: throw std::invalid_argument("get_component_count");
    }
}

// Switches on the format as given, without reducing it. Unknown values yield 0 as well, not an
// exception, so callers have to deal with 0 before they multiply.
unsigned get_component_size(PixelFormat format)
{
    switch (format) {
    case R8:
    case RG8:
    case RGB8:
    case RGBA8:
    case SRGB8:
    case SRGB8_ALPHA8:
    case LUMINANCE8:
    case LUMINANCE8_ALPHA8:
    case SLUMINANCE8:
    case SLUMINANCE8_ALPHA8:
    case SR8:
    case SRG8: return 1;
    case DEPTH_COMPONENT16:
    case R16F:
    case RG16F:
    case RGB16F:
    case RGBA16F: return 2;
    case DEPTH_COMPONENT24: return 3;
    case DEPTH_COMPONENT32:
    case DEPTH_COMPONENT32F:
    case R32F:
    case RG32F:
    case RGB32F:
    case RGBA32F: return 4;
    default: return 0;
    }
}

// An unsized format is taken to have 1-byte components: RGB gives 3 * 1 = 3, while RGBA16F gives 4
// * 2 = 8. Unknown formats throw from get_component_count.
unsigned get_pixel_size(PixelFormat format)
{
    const unsigned size = get_component_size(format);
    return get_component_count(format) * (size ? size : 1);
}

// Each Require is a local static, built when its case is first reached, so a format that is never
// used asks for nothing. If a constructor throws, the static stays unbuilt and the next call tries
// again. Formats that reach the default, such as RGB and LUMINANCE8, have no requirement.
void require_pixelformat(PixelFormat format)
{
    switch (format) {
    case STENCIL_INDEX: {
        static Require stencil8(OES_texture_stencil8);
        break;
    }
    case DEPTH_COMPONENT: {
        static Require depth(ARB_depth_texture);
        break;
    }
    case DEPTH_COMPONENT16:
    case DEPTH_COMPONENT24:
    case DEPTH_COMPONENT32: {
        static Require depth(ARB_depth_texture);
        static Require sized(OES_required_internalformat);
        break;
    }
    case DEPTH_COMPONENT32F: {
        static Require depth_float(ARB_depth_buffer_float);
        break;
    }
    case RED:
    case RG:
    case R8:
    case RG8: {
        static Require rg(ARB_texture_rg);
        break;
    }
    case R16F:
    case R32F:
    case RG16F:
    case RG32F: {
        static Require rg(ARB_texture_rg);
        static Require float_texture(ARB_texture_float);
        break;
    }
    case RGB16F:
    case RGB32F:
    case RGBA16F:
    case RGBA32F: {
        static Require float_texture(ARB_texture_float);
        break;
    }
    case RGB8:
    case RGBA8: {
        static Require sized(OES_required_internalformat);
        break;
    }
    case BGR:
    case BGRA: {
        static Require bgra(EXT_bgra);
        break;
    }
    case SRGB:
    case SRGB8:
    case SRGB_ALPHA:
    case SRGB8_ALPHA8:
    case SLUMINANCE:
    case SLUMINANCE8:
    case SLUMINANCE_ALPHA:
    case SLUMINANCE8_ALPHA8: {
        static Require srgb(EXT_texture_sRGB);
        break;
    }
    case SR8: {
        static Require srgb_r8(EXT_texture_sRGB_R8);
        break;
    }
    case SRG8: {
        static Require srgb_rg8(EXT_texture_sRGB_RG8);
        break;
    }
    default: break;
    }
}

void operator>>(const LexicalConverter &conv, PixelFormat &format)
{
    // The assignment happens only after parsing has succeeded, so a parse error leaves the
    // caller's value as it was.
    format = parse_enum_text<PixelFormat>(conv, pixelformat_texts, "PixelFormat");
}

} // namespace Qor::GL
