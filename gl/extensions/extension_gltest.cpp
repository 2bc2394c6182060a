/*
 * Checks version detection, disabled names and the feature catalogue in a live GL context. The
 * tests read the same QORGL_ variables that steer detection and derive the expected results from
 * them, so one binary can run under several environments. A test that does not fit the current
 * environment skips itself. Testing a feature's support level also loads its function pointers, so
 * the catalogue tests query the level before they look at a pointer.
 */
#include <gtest/gtest.h>

#include "gl/extensions/extension.h"

#include "gl/extensions/detection.h"
#include "gl/extensions/require.h"
#include "gl/extensions/testing/catalogue.h"
#include "gl/extensions/testing/glenvironment.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/version.h"
#include "strings/lexical_error.h"

#include <set>
#include <string>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::get_env;

// Recognises exactly "3", a version without a minor part, which the detection rejects with
// lexical_error. Most tests skip under it because any version query would throw.
bool is_malformed_override()
{
    return get_env("QORGL_FORCE_VERSION") == "3";
}

// An empty value counts as not set, since get_env() returns the same empty string for both.
bool has_overrides()
{
    return !get_env("QORGL_FORCE_VERSION").empty() || !get_env("QORGL_DISABLE_EXTENSIONS").empty();
}

// Works out the result that detection should give: the driver's version unless the forced one is
// lower. With a 4.5 driver, forcing 3.0 gives 3.0 while forcing 4.6 still gives 4.5. The prefix is
// the text that precedes the number in the driver's string.
Version expected_version(GLenum name, const char *prefix, const char *force_variable)
{
    const Version driver =
        parse_driver_version(reinterpret_cast<const char *>(glGetString(name)), prefix);
    const std::string forced = get_env(force_variable);
    if (forced.empty() || Version(forced) >= driver)
        return driver;
    return Version(forced);
}

// Compares the parts separately, so a failure shows which number differs.
void expect_version(const Version &actual, const Version &expected)
{
    EXPECT_EQ(actual.major, expected.major);
    EXPECT_EQ(actual.minor, expected.minor);
}

TEST(Detection, OverridesOnlyLower)
{
    if (is_malformed_override())
        GTEST_SKIP();
    expect_version(get_gl_version(),
                   expected_version(GL_VERSION, "OpenGL ES ", "QORGL_FORCE_VERSION"));
    // GLSL has an override variable of its own, independent of the GL version's.
    expect_version(get_glsl_version(), expected_version(GL_SHADING_LANGUAGE_VERSION,
                                                        "OpenGL ES GLSL ES ",
                                                        "QORGL_FORCE_GLSL_VERSION"));
    EXPECT_EQ(get_backend_api(), OPENGL);
}

TEST(Detection, MalformedOverrideFailsOnEveryCall)
{
    if (!is_malformed_override())
        GTEST_SKIP();
    // The second round shows that a failure is not cached as a version or as "unsupported".
    for (int i = 0; i < 2; ++i) {
        EXPECT_THROW(get_gl_version(), lexical_error);
        // The inner cast makes the extension run its test, and the outer one discards the result.
        EXPECT_THROW(static_cast<void>(static_cast<bool>(ARB_vertex_array_object)), lexical_error);
    }
    // The malformed GL version must not spoil the GLSL version, which is read independently of it.
    EXPECT_GE(get_glsl_version().major, 1);
}

TEST(Detection, Profile)
{
    if (is_malformed_override())
        GTEST_SKIP();
    // Asking for a core context is not enough: the detected version counts too. Forcing 2.1 on a
    // core context must therefore report a compatibility profile.
    const bool core = Testing::is_core_context_requested() && get_gl_version() >= Version(3, 0);
    EXPECT_EQ(is_compatibility_profile(), !core);
}

TEST(Detection, DisabledNamesAndDriverExtensions)
{
    if (is_malformed_override())
        GTEST_SKIP();
    const std::set<std::string> disabled = split_names(get_env("QORGL_DISABLE_EXTENSIONS"));
    // llvmpipe triggers no renderer rule.
    for (const char *name : {"GL_NV_primitive_restart", "GL_QOR_primitive_restart",
                             "GL_ARB_framebuffer_object", "GL_ARB_direct_state_access"}) {
        // Disabling goes by exact name, whether or not the driver lists the extension.
        EXPECT_EQ(is_disabled(name), disabled.contains(name)) << name;
        // Listed by llvmpipe in every profile, on either path of reading the list.
        if (std::string(name).starts_with("GL_ARB")) {
            // A name that the driver lists must still read as unsupported once it is disabled.
            EXPECT_EQ(is_supported(name), !disabled.contains(name)) << name;
        }
    }
    EXPECT_FALSE(is_supported("GL_QOR_no_such_feature"));
    if (disabled.contains("GL_ARB_framebuffer_object")) {
        // The version still provides what the disabled source extension would.
        EXPECT_EQ(EXT_framebuffer_blit.get_support_level(), Extension::CORE);
        EXPECT_EQ(EXT_framebuffer_object.get_support_level(), Extension::CORE);
    }
}

// If the constructor of a function-local static throws, the static stays uninitialised and the
// next call constructs it again. That is why a missing feature throws on each call, while a
// present one is tested once.
void require_legacy_features()
{
    static Require legacy(QOR_legacy_features);
}

void require_direct_state_access()
{
    static Require dsa(ARB_direct_state_access);
}

TEST(Detection, RequireThrowsOnEveryCallWhileMissing)
{
    if (is_malformed_override())
        GTEST_SKIP();
    // Which of the two features is missing depends on the environment, so each is checked for
    // whichever outcome applies.
    const struct {
        const Extension &extension;
        void (*use)();
    } cases[] = {{QOR_legacy_features, require_legacy_features},
                 {ARB_direct_state_access, require_direct_state_access}};
    for (const auto &c : cases) {
        for (int call = 0; call < 2; ++call) {
            if (c.extension) {
                EXPECT_NO_THROW(c.use());
                continue;
            }
            try {
                c.use();
                ADD_FAILURE() << c.extension.get_name() << " did not throw";
            } catch (const unsupported_extension &e) {
                // The message has to be the bare extension name.
                EXPECT_STREQ(e.what(), c.extension.get_name());
            }
        }
    }
}

// What llvmpipe offers without overrides.
Extension::SupportLevel expected_level(const std::string &name)
{
    // Features that a core context lacks, although a compatibility context offers them.
    const std::set<std::string> not_in_core{"GL_NV_primitive_restart", "GL_SGIS_generate_mipmap",
                                            "GL_QOR_legacy_features", "GL_QOR_clipping"};
    if (Testing::is_core_context_requested() && not_in_core.contains(name))
        return Extension::UNSUPPORTED;
    // In a core context GL_NV_primitive_restart has already returned UNSUPPORTED above, so it gets
    // here only with a compatibility context.
    if (name == "GL_NV_primitive_restart" || name == "GL_EXT_texture_filter_anisotropic")
        return Extension::EXTENSION;
    return Extension::CORE;
}

TEST(Catalogue, LevelsWithoutOverrides)
{
    if (has_overrides())
        GTEST_SKIP();
    for (const Testing::CatalogueRow &row : Testing::catalogue())
        EXPECT_EQ(row.extension->get_support_level(), expected_level(row.extension->get_name()))
            << row.extension->get_name();
}

TEST(Catalogue, DisabledFeaturesAreUnsupported)
{
    if (is_malformed_override())
        GTEST_SKIP();
    const std::set<std::string> disabled = split_names(get_env("QORGL_DISABLE_EXTENSIONS"));
    for (const Testing::CatalogueRow &row : Testing::catalogue()) {
        if (disabled.contains(row.extension->get_name())) {
            EXPECT_FALSE(*row.extension) << row.extension->get_name();
        }
    }
}

// A pointer must be set exactly when its feature is supported, so a null pointer reliably means an
// unusable function, apart from the one exception below.
TEST(Catalogue, SupportedFeaturesHaveTheirEntryPoints)
{
    if (is_malformed_override())
        GTEST_SKIP();
    for (const Testing::CatalogueRow &row : Testing::catalogue()) {
        // This query comes first because it runs the feature's init, which fills the pointers read
        // below.
        const Extension::SupportLevel level = row.extension->get_support_level();
        for (const auto &[name, pointer] : row.pointers) {
            // The extension path of QOR_texture1D loads just the sub-image upload, so glTexImage1D
            // stays null there.
            const bool missing_as_extension = row.extension == &QOR_texture1D &&
                                              level == Extension::EXTENSION &&
                                              std::string(name) == "glTexImage1D";
            const bool expected = level != Extension::UNSUPPORTED && !missing_as_extension;
            EXPECT_EQ(*pointer != nullptr, expected) << name;
        }
    }
}

TEST(Catalogue, LoadsSuffixedNamesBelowTheCoreVersion)
{
    // The malformed case is tested first because get_gl_version() would throw under it. Versions
    // above 3.0 are skipped, as these features may then come from core under unsuffixed names.
    if (is_malformed_override() || !(Version(3, 0) >= get_gl_version()))
        GTEST_SKIP();
    const struct {
        const Extension &extension;
        ProcAddress *pointer; // filled by the extension's first test
        const char *name;
    } cases[] = {
        {ARB_instanced_arrays, reinterpret_cast<ProcAddress *>(&glVertexAttribDivisor),
         "glVertexAttribDivisorARB"},
        {ARB_draw_instanced, reinterpret_cast<ProcAddress *>(&glDrawArraysInstanced),
         "glDrawArraysInstancedARB"},
        {EXT_gpu_shader4, reinterpret_cast<ProcAddress *>(&glUniform1ui), "glUniform1uiEXT"},
        {EXT_texture_array, reinterpret_cast<ProcAddress *>(&glFramebufferTextureLayer),
         "glFramebufferTextureLayerEXT"},
    };
    for (const auto &c : cases) {
        // Also triggers the loading that the next line depends on.
        EXPECT_EQ(c.extension.get_support_level(), Extension::EXTENSION) << c.name;
        EXPECT_EQ(*c.pointer, get_proc_address(c.name)) << c.name;
    }
    // Core since 3.1 and 3.2, with no extension in llvmpipe's list.
    EXPECT_FALSE(QOR_primitive_restart);
    EXPECT_FALSE(ARB_geometry_shader4);
    // A 2.1 context counts as compatibility.
    EXPECT_TRUE(QOR_legacy_features);
}

} // namespace
} // namespace Qor::GL
