/*
 * Checks the texture classes against a live GL context by setting state through them and then
 * asking GL what it holds. Parameters, unit bindings, fixed-function enables, swizzles, internal
 * formats and generated mipmaps are read back this way, while storage limits are checked by
 * exceptions alone. Texture units outlive each test, so the fixture clears units 0 to 3
 * afterwards. Tests that lack units or extensions skip, return early or take another branch.
 */
#include <gtest/gtest.h>

#include "gl/texture.h"

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_shadow.h"
#include "gl/extensions/arb_texture_rg.h"
#include "gl/extensions/arb_texture_swizzle.h"
#include "gl/extensions/ext_texture_filter_anisotropic.h"
#include "gl/extensions/ext_texture_srgb_r8.h"
#include "gl/extensions/ext_texture_srgb_rg8.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/utils.h"
#include "gl/testing/texturereadback.h"
#include "gl/texture1d.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "gl/texture3d.h"
#include "gl/texturecube.h"
#include "gl/texunit.h"

#include <functional>
#include <stdexcept>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {
namespace {

using Testing::bind_for_query;
using Testing::texture_parameter;

// Empties the units the tests used, so that every test starts from unbound units.
class TextureTest : public ::testing::Test {
protected:
    // Runs after the textures local to a test body are gone. Four units are enough because no test
    // here binds a texture above unit 3; the minimum keeps the loop in range on a context with
    // fewer.
    ~TextureTest() override
    {
        for (unsigned i = 0; i < std::min(TexUnit::get_n_units(), 4u); ++i)
            Texture::unbind_from(i);
        // Direct GL calls act on the active unit, so unit 0 is made active again for the next
        // test.
        TexUnit::get_unit(0).bind();
    }

    static bool has_units(unsigned n) { return ARB_multitexture && TexUnit::get_n_units() >= n; }

    // The GL name bound to GL_TEXTURE_2D on a unit.
    static int gl_binding(unsigned unit)
    {
        // GL answers this query for the active unit only, so the unit is switched first and stays
        // active afterwards; callers that go on with direct GL calls must allow for that.
        TexUnit::get_unit(unit).bind();
        return get_i(GL_TEXTURE_BINDING_2D);
    }
};

TEST_F(TextureTest, ParametersReadBack)
{
    Texture2D texture;
    texture.set_filter(NEAREST_MIPMAP_NEAREST);
    texture.set_wrap_s(CLAMP_TO_EDGE);
    texture.set_wrap_t(MIRRORED_REPEAT);
    texture.set_mipmap_levels(260); // only the low 8 bits: 4 levels
    EXPECT_EQ(texture.get_mipmap_levels(), 4u);

    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    // A magnification filter cannot be mipmapped, so the mipmapped filter set above gives LINEAR
    // here, whereas plain NEAREST further down reaches both filters.
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    // GL takes the index of the last level, not a count: 4 levels end at 3.
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAX_LEVEL), 3);

    // Now bound: applied at once.
    texture.set_filter(NEAREST);
    // 0 lifts the limit, which shows as GL's own default of 1000 for the last level.
    texture.set_mipmap_levels(0);
    EXPECT_EQ(texture.get_dirty_parameters(), 0u);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAX_LEVEL), 1000);
}

TEST_F(TextureTest, ParametersOfAnUnboundTextureWaitWithoutDirectStateAccess)
{
    Texture2D texture;
    texture.set_min_filter(LINEAR);
    texture.set_wrap(CLAMP_TO_EDGE);
    // The texture has not been bound yet, so without direct state access the changes are kept as
    // dirty bits. set_wrap marks all three axes, R too, though a 2D texture only uses S and T.
    if (ARB_direct_state_access)
        EXPECT_EQ(texture.get_dirty_parameters(), 0u);
    else
        EXPECT_EQ(texture.get_dirty_parameters(),
                  Texture::MIN_FILTER | Texture::WRAP_S | Texture::WRAP_T | Texture::WRAP_R);
    // Picks unit 1, or unit 0 where there is only one (1 % 1 = 0), so the test needs no skip.
    // Binding is what applies the waiting parameters.
    texture.bind_to(1 % TexUnit::get_n_units());
    EXPECT_EQ(texture.get_dirty_parameters(), 0u);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(TextureTest, ParametersReachATextureBoundOnAnInactiveUnit)
{
    if (!has_units(3))
        GTEST_SKIP() << "needs 3 texture units";
    Texture2D texture, other;
    texture.bind_to(1);
    // Bound on another unit after the first texture, so a parameter sent to the wrong unit would
    // show up here.
    other.bind_to(2);
    texture.set_min_filter(NEAREST);
    EXPECT_EQ(texture.get_dirty_parameters(), 0u);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(other, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
}

TEST_F(TextureTest, AnisotropyAndComparison)
{
    Texture2D texture;
    // Values below 1 are refused with or without the extension, and 1 is accepted even without it,
    // as it asks for no anisotropy.
    EXPECT_THROW(texture.set_max_anisotropy(0.5f), std::invalid_argument);
    EXPECT_NO_THROW(texture.set_max_anisotropy(1.0f));
    if (EXT_texture_filter_anisotropic) {
        texture.set_max_anisotropy(2.0f);
        bind_for_query(texture);
        GLfloat value = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(value, 2.0f);
    } else {
        EXPECT_THROW(texture.set_max_anisotropy(2.0f), unsupported_extension);
    }
    // Returns instead of skipping, because the anisotropy checks above have already run.
    if (!ARB_shadow)
        return;
    texture.set_compare_enabled(true);
    texture.set_compare_func(GREATER);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_COMPARE_FUNC), GL_GREATER);
}

TEST_F(TextureTest, UnitsAndTheirLimits)
{
    const unsigned n = TexUnit::get_n_units();
    EXPECT_GE(n, 1u);
    EXPECT_THROW(TexUnit::get_unit(n), std::out_of_range);
    EXPECT_THROW(Texture::get_bound(n), std::out_of_range);
    if (!has_units(6))
        return;
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(TexUnit::get_unit(i).get_index(), i);
    // The reference is taken before the highest unit is asked for, so storage that grew and moved
    // on demand would give unit 5 a new address.
    TexUnit &unit5 = TexUnit::get_unit(5);
    TexUnit::get_unit(n - 1);
    EXPECT_EQ(&TexUnit::get_unit(5), &unit5) << "units never move";
}

TEST_F(TextureTest, BindingRecordsTheTexturePerUnit)
{
    if (!has_units(3))
        GTEST_SKIP() << "needs 3 texture units";
    Texture2D a, b;
    a.bind_to(1);
    b.bind_to(2);
    EXPECT_EQ(Texture::get_bound(1), &a);
    EXPECT_EQ(Texture::get_bound(2), &b);
    EXPECT_EQ(gl_binding(1), int(a.get_id()));
    EXPECT_EQ(gl_binding(2), int(b.get_id()));
    EXPECT_EQ(TexUnit::find_unit(b), &TexUnit::get_unit(2));

    // A unit set by hand in GL shows that a repeated bind makes no GL call.
    TexUnit::get_unit(1).bind();
    glBindTexture(GL_TEXTURE_2D, b.get_id());
    // The record for unit 1 still names a, so this bind does nothing and GL goes on holding b.
    a.bind_to(1);
    EXPECT_EQ(gl_binding(1), int(b.get_id()));
    // Brings GL back in line with the record before the unbind is tested.
    glBindTexture(GL_TEXTURE_2D, a.get_id());

    Texture::unbind_from(1);
    EXPECT_EQ(Texture::get_bound(1), nullptr);
    EXPECT_EQ(gl_binding(1), 0);
}

TEST_F(TextureTest, DestructionUnbindsEveryUnit)
{
    if (!has_units(4))
        GTEST_SKIP() << "needs 4 texture units";
    Texture2D keep;
    keep.bind_to(2);
    {
        Texture2D texture;
        texture.bind_to(1);
        texture.bind_to(3);
    }
    // get_bound hands out plain pointers, so an entry left behind would point to a destroyed
    // texture.
    EXPECT_EQ(Texture::get_bound(1), nullptr);
    EXPECT_EQ(Texture::get_bound(3), nullptr);
    EXPECT_EQ(Texture::get_bound(2), &keep);
    EXPECT_EQ(gl_binding(1), 0);
    EXPECT_EQ(gl_binding(3), 0);
    EXPECT_EQ(gl_binding(2), int(keep.get_id()));
}

TEST_F(TextureTest, LegacyUnitsEnableTheTarget)
{
    if (TexUnit::get_n_legacy_units() < 2)
        GTEST_SKIP() << "needs fixed-function texture units";
    Texture2D a, b;
    auto enabled_on = [](unsigned unit) {
        TexUnit::get_unit(unit).bind();
        return glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    };
    a.bind_to(1, true);
    EXPECT_TRUE(TexUnit::get_unit(1).is_enabled());
    EXPECT_TRUE(enabled_on(1));
    // The flag describes the unit after the call: replacing an enabled texture with one bound as
    // false must switch the target off.
    b.bind_to(1, false);
    EXPECT_FALSE(enabled_on(1));
    // The texture stays the same and only the flag changes, so a bind skipped just because the
    // texture is already recorded would fail the next check.
    b.bind_to(1, true);
    EXPECT_TRUE(enabled_on(1));
    Texture::unbind_from(1);
    EXPECT_FALSE(enabled_on(1));
    EXPECT_FALSE(TexUnit::get_unit(1).is_enabled());
}

TEST_F(TextureTest, LuminanceIsSwizzledRedWhereGlCan)
{
    Texture2D grey, grey_alpha;
    grey.storage(LUMINANCE, 4, 4, 1);
    grey_alpha.storage(LUMINANCE_ALPHA, 4, 4, 1);
    // Both extensions are needed: one for the red formats that hold the data, the other to spread
    // red over the colour channels.
    if (!(ARB_texture_rg && ARB_texture_swizzle)) {
        EXPECT_EQ(grey.get_swizzle(), Texture::NO_SWIZZLE);
        EXPECT_EQ(get_base_pixelformat(grey.get_format()), LUMINANCE);
        return;
    }
    EXPECT_EQ(grey.get_format(), R8);
    EXPECT_EQ(grey.get_swizzle(), Texture::R_TO_LUMINANCE);
    EXPECT_EQ(grey_alpha.get_format(), RG8);
    EXPECT_EQ(grey_alpha.get_swizzle(), Texture::RG_TO_LUMINANCE_ALPHA);
    // Sampling must give luminance as (r, r, r, 1) and luminance with alpha as (r, r, r, g).
    const struct {
        GLenum name;
        int grey, grey_alpha;
    } rows[] = {
        {GL_TEXTURE_SWIZZLE_R, GL_RED, GL_RED},
        {GL_TEXTURE_SWIZZLE_G, GL_RED, GL_RED},
        {GL_TEXTURE_SWIZZLE_B, GL_RED, GL_RED},
        {GL_TEXTURE_SWIZZLE_A, GL_ONE, GL_GREEN},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(texture_parameter(grey, row.name), row.grey);
        EXPECT_EQ(texture_parameter(grey_alpha, row.name), row.grey_alpha);
    }

    // Luminance data go up as red.
    const unsigned char texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Callers keep naming their data LUMINANCE although the texture holds R8. The 4 x 4 level
    // takes one byte a texel, 16 in all, and reads back unchanged as red.
    grey.image(0, LUMINANCE, UNSIGNED_BYTE, texels);
    EXPECT_EQ(Testing::texture_bytes(grey, 0, GL_RED, 16),
              std::string(reinterpret_cast<const char *>(texels), 16));
}

TEST_F(TextureTest, SrgbStorage)
{
    Texture2D colour;
    colour.storage(SRGB_ALPHA, 2, 2);
    EXPECT_EQ(colour.get_format(), SRGB8_ALPHA8);
    // The level must exist in GL before its internal format can be queried.
    colour.allocate(0);
    EXPECT_EQ(Testing::level_parameter(colour, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_SRGB8_ALPHA8);

    // Swizzled sRGB grey keeps its decoding where GL has sRGB red and red-green storage.
    if (!(ARB_texture_rg && ARB_texture_swizzle))
        return;
    const struct {
        PixelFormat format;
        bool srgb_storage;
        PixelFormat stored;
        Texture::FormatSwizzle swizzle;
    } rows[] = {
        {SLUMINANCE, static_cast<bool>(EXT_texture_sRGB_R8), SR8, Texture::R_TO_LUMINANCE},
        {SLUMINANCE_ALPHA, static_cast<bool>(EXT_texture_sRGB_RG8), SRG8,
         Texture::RG_TO_LUMINANCE_ALPHA},
    };
    for (const auto &row : rows) {
        if (!row.srgb_storage)
            continue;
        Texture2D grey;
        grey.storage(row.format, 2, 2);
        EXPECT_EQ(grey.get_format(), row.stored);
        EXPECT_EQ(grey.get_swizzle(), row.swizzle);
        // One byte a component: 1 for SLUMINANCE, 2 for SLUMINANCE_ALPHA. The texels below
        // therefore take 4 and 8 bytes for the 2 x 2 level.
        EXPECT_EQ(get_pixel_size(grey.get_format()), get_component_count(row.format));
        const std::string texels(2 * 2 * get_component_count(row.format), '\x40');
        grey.image(0, get_base_pixelformat(row.format), UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(Testing::level_parameter(grey, 0, GL_TEXTURE_INTERNAL_FORMAT),
                  static_cast<int>(row.stored));
    }
}

TEST_F(TextureTest, StorageSizesStayWithinTheirOwnLimits)
{
    const auto limit = [](GLenum name) { return static_cast<unsigned>(get_i(name)); };
    const unsigned plane = limit(GL_MAX_TEXTURE_SIZE);
    const unsigned volume = limit(GL_MAX_3D_TEXTURE_SIZE);
    const unsigned layers = limit(GL_MAX_ARRAY_TEXTURE_LAYERS);
    const unsigned cube = limit(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // Each call declares storage of the given sizes on a fresh texture of its kind.
    const struct {
        const char *kind;
        // Kinds with fewer dimensions ignore the remaining arguments, which the table fills with
        // 1.
        std::function<void(unsigned, unsigned, unsigned)> storage;
        unsigned width, height, depth;
        bool fits;
    } rows[] = {
        {"1D", [](unsigned w, unsigned, unsigned) { Texture1D().storage(RGBA8, w, 1); },
         plane, 1, 1, true},
        {"1D", [](unsigned w, unsigned, unsigned) { Texture1D().storage(RGBA8, w, 1); },
         plane + 1, 1, 1, false},
        {"3D", [](unsigned w, unsigned h, unsigned d) { Texture3D().storage(RGBA8, w, h, d, 1); },
         1, 1, volume, true},
        {"3D", [](unsigned w, unsigned h, unsigned d) { Texture3D().storage(RGBA8, w, h, d, 1); },
         volume + 1, 1, 1, false},
        {"3D", [](unsigned w, unsigned h, unsigned d) { Texture3D().storage(RGBA8, w, h, d, 1); },
         1, 1, volume + 1, false},
        {"array",
         [](unsigned w, unsigned h, unsigned d) { Texture2DArray().storage(RGBA8, w, h, d, 1); },
         plane, plane, layers, true},
        {"array",
         [](unsigned w, unsigned h, unsigned d) { Texture2DArray().storage(RGBA8, w, h, d, 1); },
         1, plane + 1, 1, false},
        {"array",
         [](unsigned w, unsigned h, unsigned d) { Texture2DArray().storage(RGBA8, w, h, d, 1); },
         1, 1, layers + 1, false},
        {"cube", [](unsigned w, unsigned, unsigned) { TextureCube().storage(RGBA8, w, 1); },
         cube, 1, 1, true},
        {"cube", [](unsigned w, unsigned, unsigned) { TextureCube().storage(RGBA8, w, 1); },
         cube + 1, 1, 1, false},
    };
    // With limits of 16384 and 2048 the largest array row would need 2 TiB if it were allocated
    // (16384 x 16384 x 2048 x 4 bytes). The row can only pass because declaring storage allocates
    // no level.
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << " " << row.width << " x " << row.height
                                        << " x " << row.depth);
        if (row.fits)
            EXPECT_NO_THROW(row.storage(row.width, row.height, row.depth));
        else
            EXPECT_THROW(row.storage(row.width, row.height, row.depth), std::invalid_argument);
    }
}

TEST_F(TextureTest, GeneratedMipmaps)
{
    if (!Texture::can_generate_mipmap())
        GTEST_SKIP() << "no mipmap generation";
    Texture2D texture;
    // Set before the upload, since it is the upload of level 0 that fills the smaller levels.
    texture.set_generate_mipmap(true);
    texture.storage(RGBA, 2, 2);
    std::string white(16, '\xff');
    texture.image(0, RGBA, UNSIGNED_BYTE, white.data());
    EXPECT_TRUE(texture.is_allocated(1));
    // White averages to white, so the expected texel does not depend on how the driver filters.
    EXPECT_EQ(Testing::texture_bytes(texture, 1, GL_RGBA, 4), std::string(4, '\xff'));

    Texture2D explicit_levels;
    explicit_levels.set_generate_mipmap(true);
    explicit_levels.storage(RGBA, 2, 2);
    // Level 0 exists but was given no data, so generating from it after the next upload would
    // overwrite level 1 with undefined values.
    explicit_levels.allocate(0);
    explicit_levels.image(1, RGBA, UNSIGNED_BYTE, "\x10\x20\x30\x40");
    // A level other than 0 generates nothing.
    EXPECT_EQ(Testing::texture_bytes(explicit_levels, 1, GL_RGBA, 4), "\x10\x20\x30\x40");
}

} // namespace
} // namespace Qor::GL
