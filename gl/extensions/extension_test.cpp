/*
 * Checks the lazy test of Extension and the behaviour of Require without any GL context. A fake
 * init function counts its calls and returns or throws what the test has set beforehand, which
 * makes caching and retrying visible. The last test covers detection itself when no context is
 * current.
 */
#include "gl/extensions/extension.h"

#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/require.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/version.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

int init_calls = 0;
bool init_throws = false;
Extension::SupportLevel next_level = Extension::UNSUPPORTED;

Extension::SupportLevel counting_init()
{
    // Counted before the throw, so failed runs show up in the total as well.
    ++init_calls;
    if (init_throws)
        throw std::runtime_error("no context yet");
    return next_level;
}

// Resets the shared controls before each test. Results already cached in the namespace-scope
// extensions below are not reset, so each of those serves a single test.
class ExtensionTest : public testing::Test {
protected:
    void SetUp() override
    {
        init_calls = 0;
        init_throws = false;
        next_level = Extension::UNSUPPORTED;
    }
};

TEST_F(ExtensionTest, InitRunsOnceAndIsCached)
{
    next_level = Extension::EXTENSION;
    const Extension extension("GL_QOR_test_cached", counting_init);
    EXPECT_EQ(extension.get_support_level(), Extension::EXTENSION);
    EXPECT_TRUE(extension);
    // The cached level must win over what init would return now.
    next_level = Extension::UNSUPPORTED;
    EXPECT_TRUE(extension);
    EXPECT_EQ(init_calls, 1);
}

TEST_F(ExtensionTest, ThrowingInitIsRunAgain)
{
    const Extension extension("GL_QOR_test_retried", counting_init);
    init_throws = true;
    EXPECT_THROW(static_cast<void>(static_cast<bool>(extension)), std::runtime_error);
    // Reading the name must work although the support test has failed.
    EXPECT_EQ(extension.get_name(), std::string("GL_QOR_test_retried"));
    init_throws = false;
    next_level = Extension::CORE;
    EXPECT_TRUE(extension);
    // One throwing run and one successful run.
    EXPECT_EQ(init_calls, 2);
}

const Extension missing("GL_QOR_test_missing", counting_init);
const Extension late("GL_QOR_test_late", counting_init);

// The static Require needs a function of its own, since its state lasts for the whole process.
void use_missing()
{
    static Require required(missing);
}

void use_late()
{
    static Require required(late);
}

TEST_F(ExtensionTest, RequireNamesTheMissingExtensionOnEveryCall)
{
    for (int call = 0; call < 2; ++call) {
        try {
            use_missing();
            ADD_FAILURE() << "no exception";
        } catch (const unsupported_extension &e) {
            EXPECT_STREQ(e.what(), "GL_QOR_test_missing");
        }
    }
}

TEST_F(ExtensionTest, RequireTestsAgainAfterAFailedTest)
{
    init_throws = true;
    EXPECT_THROW(use_late(), std::runtime_error);
    init_throws = false;
    next_level = Extension::CORE;
    EXPECT_NO_THROW(use_late());
    EXPECT_NO_THROW(use_late());
    // The first call throws and the second succeeds. The third finds the static already
    // constructed and tests nothing.
    EXPECT_EQ(init_calls, 2);
}

TEST(Detection, NoVersionWithoutAContext)
{
    for (int call = 0; call < 2; ++call) {
        try {
            get_gl_version();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "OpenGL version not available");
        }
        EXPECT_THROW(get_glsl_version(), std::runtime_error);
        EXPECT_THROW(static_cast<void>(static_cast<bool>(ARB_vertex_array_object)),
                     std::runtime_error);
    }
    // The backend API is known even without a context.
    EXPECT_EQ(get_backend_api(), OPENGL);
}

} // namespace
} // namespace Qor::GL
