/*
 * Checks that the comparison functions convert to their names and back, and how values and texts
 * outside the table are handled.
 */
#include "gl/predicate.h"

#include "strings/lexical_error.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

TEST(Predicate, NamesBothWays)
{
    const std::pair<Predicate, const char *> cases[] = {
        {NEVER, "NEVER"},       {LESS, "LESS"},       {EQUAL, "EQUAL"},   {LEQUAL, "LEQUAL"},
        {GREATER, "GREATER"}, {NOTEQUAL, "NOTEQUAL"}, {GEQUAL, "GEQUAL"}, {ALWAYS, "ALWAYS"}};
    for (const auto &[value, name] : cases) {
        EXPECT_EQ(lexical_cast<std::string>(value), name);
        EXPECT_EQ(lexical_cast<Predicate>(std::string(name)), value);
    }
    // Pins one enumerator to its number, since the loop above would pass with other distinct
    // values too.
    EXPECT_EQ(LEQUAL, 0x203);
}

TEST(Predicate, UnknownValuesAndTexts)
{
    EXPECT_EQ(lexical_cast<std::string>(static_cast<Predicate>(0x208)), "Predicate(0x208)");
    // Wrong case, a trailing space, an empty text and a longer word that starts with a valid name
    // must fail.
    for (const char *text : {"less", "LESS ", "", "NEVERMORE"}) {
        try {
            lexical_cast<Predicate>(std::string(text));
            ADD_FAILURE() << text;
        } catch (const lexical_error &e) {
            EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to Predicate");
        }
    }
}

} // namespace
} // namespace Qor::GL
