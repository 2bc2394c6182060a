// The leak checker of the GL tests: its exceptions for the driver and the dynamic loader must
// not hide our own leaks.

#include <gtest/gtest.h>

#include "gl/extensions/testing/glenvironment.h"

#include <dlfcn.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST(LeakCheck, ReportsALeakOfCodeThatTheDynamicLoaderRuns)
{
    // The settings are the same in every environment: the default one checks them.
    for (const char *name : {"QOR_TEST_GL_PROFILE", "QORGL_FORCE_VERSION",
                             "QORGL_FORCE_GLSL_VERSION", "QORGL_DISABLE_EXTENSIONS"}) {
        if (!Qor::GL::Testing::get_env(name).empty())
            GTEST_SKIP() << "checked in the default environment";
    }
#if defined(__SANITIZE_ADDRESS__)
    // A fresh process: forking this one, whose driver runs threads, could inherit held locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!dlopen(QOR_LEAKING_MODULE, RTLD_NOW))
                _exit(2);
            _exit(__lsan_do_recoverable_leak_check() ? 1 : 0);
        },
        testing::ExitedWithCode(1), "leak of 4321 byte");
#else
    GTEST_SKIP() << "no leak checker in this build";
#endif
}

} // namespace
