/*
 * Pins down the exact texts and codes of the exception classes, and the demangling that the type
 * names in them rely on. The expected strings are those of the C library's English messages and of
 * the compiler's spelling of an anonymous namespace.
 */
#include "core/demangle.h"
#include "core/system_error.h"
#include "core/type_mismatch.h"
#include "core/usage_error.h"

#include <cerrno>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// Lives in an anonymous namespace, so its type name may carry the leading '*' that demangle has to
// strip.
struct LocalType {};

TEST(Exceptions, TypeMismatchNamesBothTypes)
{
    EXPECT_STREQ(type_mismatch(typeid(long), typeid(double)).what(),
                 "expected: long\nactual: double");
    EXPECT_STREQ(type_mismatch(typeid(LocalType), typeid(void)).what(),
                 "expected: Qor::(anonymous namespace)::LocalType\nactual: void");
}

TEST(Exceptions, SystemErrorMessagesAndCodes)
{
    system_error with_code("pthread_mutex_lock", 22);
    EXPECT_STREQ(with_code.what(), "pthread_mutex_lock: Invalid argument");
    EXPECT_EQ(with_code.get_code(), 22);

    // Set directly before the construction, since the constructor given only a place takes its
    // message from errno and other calls could change it.
    errno = ENOENT;
    system_error from_errno("nanosleep");
    EXPECT_STREQ(from_errno.what(), "nanosleep: No such file or directory");
    EXPECT_EQ(from_errno.get_code(), -1);

    system_error with_text("place", "text");
    EXPECT_STREQ(with_text.what(), "place: text");
    // Without an error number the code is neither the errno value nor the -1 of the case above.
    EXPECT_EQ(with_text.get_code(), -2147483648LL);

    EXPECT_EQ(system_error::get_message(EACCES), "Permission denied");
}

TEST(Exceptions, UsageErrorCarriesHelp)
{
    usage_error with_help("bad", "help");
    EXPECT_STREQ(with_help.what(), "bad");
    EXPECT_STREQ(with_help.get_help(), "help");
    EXPECT_STREQ(usage_error("bad").get_help(), "");
}

TEST(Exceptions, Demangle)
{
    // A bare type encoding without the _Z prefix of functions: St is std::, and 13 is the length
    // of runtime_error.
    EXPECT_EQ(Debug::demangle("St13runtime_error"), "std::runtime_error");
    EXPECT_EQ(Debug::demangle("not a name"), "not a name");
    EXPECT_EQ(Debug::demangle(""), "");
    EXPECT_EQ(Debug::demangle(typeid(LocalType)), "Qor::(anonymous namespace)::LocalType");
}

} // namespace
} // namespace Qor
