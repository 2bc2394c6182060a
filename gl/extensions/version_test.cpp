/*
 * Checks how version texts are read and compared, how a list of extension names is split, and
 * which names the renderer rule adds to a set. The rule gets the GL version through a function
 * passed to it, so a case can choose the version or prove that it is not asked for.
 */
#include "gl/extensions/version.h"

#include "gl/extensions/detection.h"
#include "strings/lexical_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Qor::GL {
namespace {

struct VersionCase {
    std::string text;
    unsigned major, minor;
};

TEST(Version, ReadsMajorAndMinor)
{
    // "4.60" must give minor 60, not 6, and empty pieces, as in "4..6", are skipped. 65535 is the
    // largest part that fits.
    const VersionCase cases[] = {
        {"4.6", 4, 6},     {"4.6.0", 4, 6},  {"4.60", 4, 60},
        {"4..6", 4, 6},    {".3.3.", 3, 3},  {"1.20.8", 1, 20},
        {"65535.0", 65535, 0},
    };
    for (const VersionCase &c : cases) {
        const Version version(c.text);
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
    }
}

TEST(Version, RefusesWhatIsNotAVersion)
{
    // The last two overflow at different places: 65536 fits an unsigned but not the 16-bit field,
    // while 99999999999 is already too large for a 32-bit unsigned.
    for (const std::string text : {"", "3", "4.", ".", "4.x", "x.4", "-4.6", "4.-6", "4 .6",
                                   "65536.0", "4.99999999999"})
        EXPECT_THROW(Version{text}, lexical_error) << text;
}

TEST(Version, Compares)
{
    EXPECT_TRUE(Version(4, 6) >= Version(4, 6));
    EXPECT_TRUE(Version(4, 6) >= Version(3, 9));
    // The major part decides first, so a minor of 60 does not lift 3.60 above 4.0.
    EXPECT_TRUE(Version(4, 0) >= Version(3, 60));
    EXPECT_FALSE(Version(3, 3) >= Version(4, 0));
    EXPECT_FALSE(Version(4, 5) >= Version(4, 6));
    EXPECT_TRUE(Version() >= Version());
    EXPECT_FALSE(Version() >= Version(1, 0));
}

TEST(Version, ReadsDriverStrings)
{
    struct Case {
        const char *text, *prefix;
        unsigned major, minor;
    };
    // A text without the prefix is parsed as it stands; "OpenGL ES 3.2 Mesa 22.3.6" first loses
    // the prefix and is then cut to "3.2".
    const Case cases[] = {
        {"4.6.0 NVIDIA 535.54", "OpenGL ES ", 4, 6},
        {"4.5 (Core Profile) Mesa 22.3.6", "OpenGL ES ", 4, 5},
        {"OpenGL ES 3.2 Mesa 22.3.6", "OpenGL ES ", 3, 2},
        {"4.60 NVIDIA", "OpenGL ES GLSL ES ", 4, 60},
        {"OpenGL ES GLSL ES 3.20", "OpenGL ES GLSL ES ", 3, 20},
    };
    for (const Case &c : cases) {
        const Version version = parse_driver_version(c.text, c.prefix);
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
    }
    // "OpenGL ES" lacks the prefix's final blank, so nothing is stripped and the cut leaves
    // "OpenGL", which has no minor part.
    EXPECT_THROW(parse_driver_version("OpenGL ES", "OpenGL ES "), lexical_error);
    EXPECT_THROW(parse_driver_version("Mesa 4.5", "OpenGL ES "), lexical_error);
}

TEST(DisabledSet, SplitsAtBlanksTabsAndLineBreaks)
{
    using Names = std::set<std::string>;
    EXPECT_EQ(split_names(" \tGL_A\n\nGL_B  GL_C\r\n"), (Names{"GL_A", "GL_B", "GL_C"}));
    EXPECT_EQ(split_names("GL_A GL_A"), Names{"GL_A"});
    EXPECT_EQ(split_names(" \t\r\n"), Names{});
    EXPECT_EQ(split_names(""), Names{});
}

const Version &gl_1_5()
{
    static const Version version(1, 5);
    return version;
}

const Version &gl_4_6()
{
    static const Version version(4, 6);
    return version;
}

// For renderers where the rule must not ask for the version: a call throws, which fails the test.
const Version &no_version()
{
    throw std::logic_error("the version is not read for this renderer");
}

TEST(DisabledSet, RendererRule)
{
    using Names = std::set<std::string>;
    const Names restart{"GL_NV_primitive_restart", "GL_QOR_primitive_restart"};
    Names names;
    apply_renderer_rule(names, "AMD Radeon RX 580 (radeonsi)", gl_4_6);
    EXPECT_EQ(names, restart);

    // A name already in the set must survive the rule.
    names = {"GL_X"};
    apply_renderer_rule(names, "ATI Radeon 9800", gl_1_5);
    EXPECT_EQ(names, (Names{"GL_X", "GL_NV_primitive_restart", "GL_QOR_primitive_restart",
                            "GL_ARB_uniform_buffer_object"}));

    // These must add nothing: the spelling "amd radeon" differs in case from the name matched
    // above, and "ATI Rage" has the vendor without the Radeon.
    for (const char *renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "amd radeon", "ATI Rage",
                                 "RADEON", "Amd"}) {
        names.clear();
        apply_renderer_rule(names, renderer, no_version);
        EXPECT_TRUE(names.empty()) << renderer;
    }
}

} // namespace
} // namespace Qor::GL
