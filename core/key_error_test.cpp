/*
 * Checks the messages that key_error builds for different kinds of key, and that get_item throws
 * them. The types declared first each steer key_text into a different branch: an output operator
 * that works, one that throws, an enumeration shown by number, or no text at all. Type names
 * appear in demangled form, so the expected strings include the anonymous namespace.
 */
#include "core/key_error.h"
#include "core/getitem.h"
#include "strings/lexicalconverter.h"

#include <map>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

namespace Qor {
namespace {

enum class Scoped : unsigned char { one = 1, two };
enum Plain { zero, first };
// Its number must be promoted to int before printing, or 0x13 would come out as a control
// character instead of 19.
enum Byte : unsigned char { nineteen = 0x13 };
enum SignedByte : signed char { minus_three = -3 };
enum class ScopedChar : char { a = 'a' };

// An enumeration with an output operator of its own.
enum Named { named = 0x41 };
// As a non-template it wins over the deleted template in Detail, so the key counts as writable and
// its number is not used.
void operator<<(LexicalConverter &conv, Named)
{
    conv.result("named");
}

struct Unprintable {};

// A type whose own output conversion fails.
struct Refusing {};
// Satisfies LexicallyWritable, unlike Unprintable, so the placeholder comes from the catch of
// lexical_error.
void operator<<(LexicalConverter &, const Refusing &)
{
    throw lexical_error("no text");
}

template <typename Key>
std::string message(const Key &key)
{
    return key_error(key).what();
}

TEST(KeyError, StringKeysAreQuotedAndEscaped)
{
    EXPECT_EQ(message(std::string("ab\"c\n")), "\"ab\\\"c\\n\"");
    // Bytes without a short escape appear as three octal digits: 0xc8 is 200, or 310 in octal.
    EXPECT_EQ(message(std::string("tab\there\x01\xc8\\")), "\"tab\\there\\001\\310\\\\\"");
    EXPECT_EQ(message(std::string()), "\"\"");
}

TEST(KeyError, NamesWhereTheKeyWasLookedFor)
{
    EXPECT_STREQ(key_error(std::string("vga.font"), "vilkkuvuus.qdp").what(),
                 "\"vga.font\" not in vilkkuvuus.qdp");
    EXPECT_STREQ(key_error(7u, "the table").what(), "unsigned int(7) not in the table");
}

TEST(KeyError, OtherKeysShowTypeAndText)
{
    EXPECT_EQ(message(7u), "unsigned int(7)");
    EXPECT_EQ(message(-3), "int(-3)");
    EXPECT_EQ(message('k'), "char(k)");
    EXPECT_EQ(message(Plain::first), "Qor::(anonymous namespace)::Plain(1)");
    EXPECT_EQ(message(Scoped::two), "Qor::(anonymous namespace)::Scoped(2)");
    // Enumerations over character types show numbers too, not characters.
    EXPECT_EQ(message(nineteen), "Qor::(anonymous namespace)::Byte(19)");
    EXPECT_EQ(message(minus_three), "Qor::(anonymous namespace)::SignedByte(-3)");
    // The value of 'a' is 97, shown as a number because unary plus turns the char into an int.
    EXPECT_EQ(message(ScopedChar::a), "Qor::(anonymous namespace)::ScopedChar(97)");
    EXPECT_EQ(message(named), "Qor::(anonymous namespace)::Named(named)");
}

TEST(KeyError, KeysWithoutTextSaySo)
{
    // A type_info cannot be copied, so this also needs the key to be passed by reference all the
    // way.
    EXPECT_EQ(message(typeid(int)), "std::type_info(<cannot display value>)");
    EXPECT_EQ(message(Unprintable()),
              "Qor::(anonymous namespace)::Unprintable(<cannot display value>)");
    EXPECT_EQ(message(Refusing()), "Qor::(anonymous namespace)::Refusing(<cannot display value>)");
}

TEST(KeyError, PointerKeysShowTypeAndAddress)
{
    Unprintable item;
    const Unprintable *key = &item;
    // The address differs between runs, so the expected text is built from the same pointer.
    EXPECT_EQ(message(key), "Qor::(anonymous namespace)::Unprintable const*(" +
                                lexical_cast<std::string>(static_cast<const void *>(key), "%p") +
                                ")");
}

TEST(KeyError, GetItemFindsOrNamesTheKey)
{
    std::map<std::string, int> map{{"a", 1}};
    // Assigning through the result shows that get_item refers to the element in the map, not to a
    // copy.
    get_item(map, std::string("a")) = 2;
    EXPECT_EQ(map["a"], 2);
    const std::map<int, std::string> numbers{{4, "four"}};
    EXPECT_EQ(get_item(numbers, 4), "four");
    EXPECT_THROW(
        {
            try {
                get_item(map, std::string("b"));
            } catch (const key_error &e) {
                EXPECT_STREQ(e.what(), "\"b\"");
                // Passes the exception on after the message check, so that EXPECT_THROW still sees
                // its type.
                throw;
            }
        },
        key_error);
    EXPECT_THROW(get_item(numbers, 5), key_error);
    try {
        get_item(numbers, 5, "the numbers");
        ADD_FAILURE() << "found";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "int(5) not in the numbers");
    }
}

} // namespace
} // namespace Qor
