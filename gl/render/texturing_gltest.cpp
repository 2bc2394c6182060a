/*
 * Checks that the texture units hold what the current Texturing says. The tests bind, change,
 * assign and destroy texturings and compare the first units, as Texture reports them, with an
 * expected list; for the legacy flag they ask GL whether a unit's target is enabled. The fixture
 * owns the textures and empties the units after a test, so that the next one starts without
 * leftovers.
 */
#include <gtest/gtest.h>

#include "gl/render/texturing.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/texture2d.h"
#include "gl/texunit.h"

#include <stdexcept>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

// The gap test attaches to unit 5, so six units have to exist.
constexpr unsigned units_used = 6;

class TexturingGL : public testing::Test {
protected:
    void SetUp() override
    {
        if (TexUnit::get_n_units() < units_used)
            GTEST_SKIP() << "too few texture units";
    }

    // The body runs before the member textures are destroyed, so the units are emptied while those
    // still exist.
    ~TexturingGL() override
    {
        Texturing::unbind();
        // This runs after a skipped SetUp too, when there are fewer units than units_used, hence
        // the smaller of the two counts.
        for (unsigned unit = 0; unit < std::min(units_used, TexUnit::get_n_units()); ++unit)
            Texture::unbind_from(unit);
    }

    // What each of the first units holds.
    static std::vector<const Texture *> bound()
    {
        std::vector<const Texture *> textures;
        for (unsigned unit = 0; unit < units_used; ++unit)
            textures.push_back(Texture::get_bound(unit));
        return textures;
    }

    static bool gl_enabled(unsigned unit)
    {
        // Whether a target is enabled is state of the active unit, so the unit is selected before
        // GL is asked.
        TexUnit::get_unit(unit).bind();
        return glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    }

    Texture2D a, b, c, d;
};

TEST_F(TexturingGL, SwitchingEmptiesWhatOnlyThePreviousUsed)
{
    Texturing four;
    four.attach(0, a);
    four.attach(1, b);
    four.attach(2, c);
    four.attach(3, d);
    Texturing two;
    two.attach(0, b);
    two.attach(1, a);

    four.bind();
    EXPECT_EQ(bound(), (std::vector<const Texture *>{&a, &b, &c, &d, nullptr, nullptr}));
    two.bind();
    EXPECT_EQ(bound(), (std::vector<const Texture *>{&b, &a, nullptr, nullptr, nullptr, nullptr}));
    const Texturing none;
    // With no attachments of its own, this bind only empties units 0 and 1, going by the count of
    // the previous texturing.
    none.bind();
    EXPECT_EQ(bound(), std::vector<const Texture *>(units_used, nullptr));
    EXPECT_EQ(Texturing::current(), &none);
}

TEST_F(TexturingGL, GapsAndChangesOfTheCurrentOne)
{
    Texturing gaps;
    gaps.attach(5, a);
    EXPECT_EQ(gaps.get_n_units(), 6u);
    EXPECT_EQ(gaps.get_attached_texture(2), nullptr);
    EXPECT_EQ(gaps.get_attached_texture(100), nullptr);
    // Bound directly, past any Texturing. Unit 2 is a gap below the count of gaps, so its bind has
    // to empty the unit and not just skip it.
    b.bind_to(2);
    gaps.bind();
    EXPECT_EQ(bound(),
              (std::vector<const Texture *>{nullptr, nullptr, nullptr, nullptr, nullptr, &a}));

    // The current texturing binds at once.
    gaps.attach(1, c);
    EXPECT_EQ(Texture::get_bound(1), &c);
    gaps.detach(5);
    EXPECT_EQ(Texture::get_bound(5), nullptr);
    // Detaching leaves a null entry, so the count does not shrink.
    EXPECT_EQ(gaps.get_n_units(), 6u);

    // An assignment to the current one as well, down to units only the old value used.
    Texturing one;
    one.attach(0, d);
    // The count falls from six to one, so c has to leave unit 1 although the new value says
    // nothing of that unit.
    gaps = one;
    EXPECT_EQ(bound(),
              (std::vector<const Texture *>{&d, nullptr, nullptr, nullptr, nullptr, nullptr}));

    const Texturing copy(gaps);
    EXPECT_EQ(copy.get_attached_texture(0), &d);
    EXPECT_EQ(Texturing::current(), &gaps);
}

TEST_F(TexturingGL, UnitsBeyondTheCountAreRefused)
{
    Texturing texturing;
    try {
        // Units count from 0, so the count itself is the first one refused.
        texturing.attach(TexUnit::get_n_units(), a);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Texturing::set_attachment");
    }
    EXPECT_EQ(texturing.get_n_units(), 0u);
}

TEST_F(TexturingGL, DestroyingTheCurrentOneEmptiesItsUnits)
{
    {
        // The inner scope ends while this one is current, which leaves the unbinding to its
        // destructor.
        Texturing texturing;
        texturing.attach(0, a);
        texturing.attach(2, b);
        texturing.bind();
    }
    EXPECT_EQ(Texturing::current(), nullptr);
    EXPECT_EQ(bound(), std::vector<const Texture *>(units_used, nullptr));
}

TEST_F(TexturingGL, LegacyFlagEnablesTheTargets)
{
    if (!QOR_legacy_features)
        GTEST_SKIP() << "no fixed-function texturing in this context";
    Texturing texturing;
    texturing.attach(0, a);
    texturing.attach(1, b);
    texturing.bind(false);
    EXPECT_FALSE(gl_enabled(0));
    // The current one again with the other flag: every unit anew.
    texturing.bind(true);
    EXPECT_TRUE(gl_enabled(0));
    EXPECT_TRUE(gl_enabled(1));
    // Attached without another bind, the texture is bound with the flag of the last one, here
    // true.
    texturing.attach(2, c);
    EXPECT_TRUE(gl_enabled(2));
    // Going back disables the targets, yet the textures stay bound.
    texturing.bind(false);
    EXPECT_FALSE(gl_enabled(1));
    EXPECT_EQ(Texture::get_bound(2), &c);
}

} // namespace
} // namespace Qor::GL
