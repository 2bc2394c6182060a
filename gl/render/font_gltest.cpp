/*
 * Checks against a live GL context what the texture's lifetime and drawing at once depend on. The
 * first test loads named and inline textures into one font and asks GL by id which of them still
 * exist. The drawing tests set up an unlit 64 by 64 projection, draw two-letter strings and read
 * pixels back, then look at what unit 0 holds.
 */
#include "gl/render/font.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/color.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/matrixstack.h"
#include "gl/program.h"
#include "gl/testing/drawing.h"
#include "gl/testing/loadtext.h"
#include "gl/texture2d.h"
#include "gl/texunit.h"
#include "stringcodec/utf8.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace Qor::GL {
namespace {

// Two texels, red then green, sampled texel by texel.
const char *const two_texels = "storage RGBA 2 1; filter NEAREST;"
                               " raw_data \"\\xff\\x00\\x00\\xff\\x00\\xff\\x00\\xff\";";

// A collection with one named texture, "glyphs.tex2d", made from the two texels.
struct TextureFiles {
    DataFile::BuiltinSource source;
    DataFile::Collection collection;

    TextureFiles()
    {
        collection.add_type<Texture2D>().keyword("texture2d").suffix(".tex2d");
        source.add_object("glyphs.tex2d", two_texels);
        collection.add_source(source);
    }
};

void load(Font &font, DataFile::Collection &collection, const std::string &text)
{
    Testing::load_text(Font::Loader(font, collection), text, "test.font");
}

// Asks GL by id instead of going through a Texture2D, so it also works once the object is deleted;
// a deleted name is no texture for GL.
bool texture_exists(unsigned id)
{
    return glIsTexture(id) == GL_TRUE;
}

TEST(FontTexture, InlineTexturesAreOwnedAndNamedOnesAreNot)
{
    // Declared outside the font's block, so the named texture outlives the font that borrows it.
    TextureFiles files;
    const Texture2D &named = files.collection.get<Texture2D>("glyphs.tex2d");
    unsigned owned_id = 0;
    {
        Font font;
        load(font, files.collection, "texture \"glyphs.tex2d\";");
        EXPECT_EQ(&font.get_texture(), &named);

        const std::string inline_texture = std::string("texture { ") + two_texels + " };";
        load(font, files.collection, inline_texture);
        const Texture2D &owned = font.get_texture();
        EXPECT_NE(&owned, &named);
        // Kept as a number because the reference is no longer usable once the font drops the
        // texture.
        owned_id = owned.get_id();
        EXPECT_TRUE(texture_exists(owned_id));

        // A failing texture leaves the font with the one it had.
        for (const char *failing : {"texture { storage RGBA 0 2; };", "texture \"none.tex2d\";"}) {
            EXPECT_THROW(load(font, files.collection, failing), DataFile::data_error) << failing;
            EXPECT_EQ(&font.get_texture(), &owned) << failing;
        }

        // Replacing the owned texture deletes it; the next one goes with the font.
        load(font, files.collection, "texture \"glyphs.tex2d\";");
        EXPECT_FALSE(texture_exists(owned_id));
        load(font, files.collection, inline_texture);
        owned_id = font.get_texture().get_id();
        EXPECT_TRUE(texture_exists(owned_id));
    }
    EXPECT_FALSE(texture_exists(owned_id));
    // The font has let go of this one twice, by replacement and by its own end, and it still
    // exists.
    EXPECT_TRUE(texture_exists(named.get_id()));
}

class FontDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so the GL state below stays untouched.
        if (!QOR_legacy_features)
            GTEST_SKIP() << "no fixed-function drawing in this context";
        // A bound program would take the place of the fixed-function stages.
        Program::unbind();
        Testing::clear_to_black();
        MatrixStack::projection() = Matrix::ortho(0, 64, 0, 64, -1, 1);
        MatrixStack::modelview() = Matrix();
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp too, hence the same condition.
        if (QOR_legacy_features)
            MatrixStack::projection() = Matrix();
    }
};

// A of the red texel and B of the green one, 16 units square, each advancing 16.
TEST_F(FontDrawing, DrawStringDrawsAtOnceAndGivesUnitZeroBack)
{
    TextureFiles files;
    Font font;
    load(font, files.collection,
         "texture \"glyphs.tex2d\";\n"
         "glyph 65 { texcoords 0 0 0.5 1; size 16 16; advance 16; };\n"
         "glyph 66 { texcoords 0.5 0 1 1; size 16 16; advance 16; };\n");
    Texture2D other;
    other.storage(RGBA, 1, 1);
    StringCodec::Utf8::Decoder decoder;

    // Something else on unit 0, without fixed-function texturing: it comes back as it was.
    other.bind_to(0, false);
    font.draw_string("AB", decoder, Color(1, 1, 1, 1));
    // A covers x from 0 to 16 and B from 16 to 32, so 8 and 24 lie mid-glyph and 40 lies past the
    // string.
    EXPECT_EQ(Testing::read_pixel(8, 8), (Testing::Rgb{255, 0, 0}));
    EXPECT_EQ(Testing::read_pixel(24, 8), (Testing::Rgb{0, 255, 0}));
    EXPECT_EQ(Testing::read_pixel(40, 8), (Testing::Rgb{0, 0, 0}));
    EXPECT_EQ(Texture::get_bound(0), &other);
    EXPECT_FALSE(TexUnit::get_unit(0).is_enabled());

    // The colour modulates the texels; an empty unit stays empty.
    Texture::unbind_from(0);
    Testing::clear_to_black();
    font.draw_string("BA", decoder, Color(0, 0.5f, 1, 1));
    const Testing::Rgb green = Testing::read_pixel(8, 8);
    EXPECT_EQ(green[0], 0);
    // Half of 255 is 127.5, which may round either way.
    EXPECT_NEAR(green[1], 127, 1);
    // A's red texel times the colour's red of 0 gives black.
    EXPECT_EQ(Testing::read_pixel(24, 8), (Testing::Rgb{0, 0, 0}));
    EXPECT_EQ(Texture::get_bound(0), nullptr);
    EXPECT_FALSE(TexUnit::get_unit(0).is_enabled());
}

} // namespace
} // namespace Qor::GL
