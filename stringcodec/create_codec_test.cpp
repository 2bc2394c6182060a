/*
 * Checks which codec and error mode come out of a name, and which codec is guessed from raw bytes.
 * The create_codec tests run tables of names and compare the made codec's own name and mode, or
 * the exact text of the error. The detect_codec test compares the guess with the name expected for
 * each byte string. Codecs share no state between cases, so rows can be added or moved freely.
 */
#include "stringcodec/create_codec.h"

#include "stringcodec/detect_codec.h"
#include "stringcodec/standardcodec.h"
#include "stringcodec/utf16.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

// Reads the mode off a decoder made without naming one, so the result is the default that the
// codec hands down.
ErrorMode mode_of(const Codec &codec)
{
    return codec.create_decoder()->error_mode();
}

TEST(CreateCodec, NamesAndAliases)
{
    const struct {
        const char *name;
        const char *display_name;
    } cases[] = {
        {"ascii", "ASCII"},
        {"US-ASCII", "none"},
        {"iso-646-fi", "ISO-646-FI"},
        {"ISO-8859-1", "ISO-8859-1"},
        {"Latin-1", "ISO-8859-1"},
        {"latin1", "ISO-8859-1"},
        {"ISO_8859-15", "ISO-8859-15"},
        {"Latin 9", "ISO-8859-15"},
        {"JIS X 0201", "JIS X 0201"},
        {"jisx0208", "JIS X 0208"},
        {"ISO-2022-JP", "ISO-2022-JP"},
        {"UTF-8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"U.T.F.8", "UTF-8"},
        {"UTF-16", "UTF-16"},
        {"utf16be", "UTF-16-BE"},
        {"UTF-16-LE", "UTF-16-LE"},
        {"Windows-1252", "Windows-1252"},
        {"CP1252", "Windows-1252"},
        {"", "none"},
        {"-", "none"},
        {"ebcdic", "none"},
        {"utf\xC3\xA9" "8", "UTF-8"}, // bytes that are no ASCII letters or digits drop out
    };
    for (const auto &c : cases) {
        // Stays "none" only when create_codec throws, so accepted and refused names go through the
        // same comparison below.
        std::string name = "none";
        try {
            name = create_codec(c.name)->get_name();
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "unknown string codec");
        }
        EXPECT_EQ(name, c.display_name) << c.name;
    }
    // A name without a byte order must leave the order open, which get_name alone does not show.
    EXPECT_EQ(dynamic_cast<Utf16 &>(*create_codec("utf16")).endian(), Utf16::AUTO);
}

TEST(CreateCodec, ErrorModes)
{
    const struct {
        const char *name;
        ErrorMode mode;
    } cases[] = {
        {"utf-8", THROW_ON_ERROR},
        {"utf-8:throw", THROW_ON_ERROR},
        {"utf-8:ignore", IGNORE_ERRORS},
        {"Latin-1:trans", TRANSLITERATE},
        {"utf16le:transliterate", TRANSLITERATE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mode_of(*create_codec(c.name)), c.mode) << c.name;

    // The suffix is judged first and compared exactly.
    for (const char *name : {"utf8:Ignore", "utf8:", "utf8:ignore:", "ebcdic:x", ":"}) {
        // Reaching ADD_FAILURE means that nothing was thrown. For "ebcdic:x" both halves are
        // wrong, and the error must be the one about the mode.
        try {
            create_codec(name);
            ADD_FAILURE() << name;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "invalid error mode") << name;
        }
    }
    // The mode is valid here, so the refusal must come from the codec name.
    EXPECT_THROW(create_codec("ebcdic:ignore"), std::invalid_argument);
}

// The order of the guesses decides most rows. "\xE9" announces three bytes and may be cut off, so
// it passes as UTF-8. With a space after it the sequence is broken, and as no byte lies in 0x80 to
// 0x9F, the guess is ISO-8859-1. A byte in that range, as in "\x93\xE9", leads to Windows-1252.
TEST(DetectCodec, Guesses)
{
    const struct {
        std::string data;
        const char *name;
    } cases[] = {
        {"", "ASCII"},
        {"hello", "ASCII"},
        {"\xC3\xA9", "UTF-8"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "UTF-8"},
        {"\xE9 ", "ISO-8859-1"},
        {"\xE9", "UTF-8"}, // cut off by the end of the data
        {"\xC3\xA9\xA9", "ISO-8859-1"},
        {"\xC3\xC3", "ISO-8859-1"},
        {"\xA0", "ISO-8859-1"},
        {"\x80", "Windows-1252"},
        {"\x9F", "Windows-1252"},
        {"\x93\xE9", "Windows-1252"},
        {"\xE2\x80\x9C", "UTF-8"},
        {"\xE2\x80\x9C\x9C", "Windows-1252"},
        // What the UTF-8 decoder refuses: overlong forms, surrogates, non-characters, five
        // and six bytes.
        {"\xC1\xBF", "ISO-8859-1"},
        {"\xC0\x80", "Windows-1252"},
        {"\xE0\x80\xAF", "Windows-1252"},
        {"\xED\xA0\x80", "Windows-1252"},
        {"\xEF\xBF\xBF", "ISO-8859-1"},
        {"\xF4\x90\x80\x80", "Windows-1252"},
        {"\xF8\x88\x80\x80\x80", "Windows-1252"},
        {"\xFC\x84\x80\x80\x80\x80", "Windows-1252"},
        // Cut off by the end: only where more bytes could make a character of it.
        {"a\xF0\x9F\x98", "UTF-8"},
        {"\xEF\xBF", "UTF-8"},
        {"\xE0\x80", "Windows-1252"},
        {"\xED\xA0", "ISO-8859-1"},
        {"\xF4\x90", "Windows-1252"},
        {"\xF8\x88", "Windows-1252"},
        {"\xC0\xC3\xA9", "ISO-8859-1"},
    };
    for (const auto &c : cases) {
        const auto codec = detect_codec(c.data);
        EXPECT_STREQ(codec->get_name(), c.name) << c.data;
        EXPECT_EQ(mode_of(*codec), THROW_ON_ERROR);
    }
}

} // namespace
} // namespace Qor::StringCodec
