/*
 * Checks the parts that do not depend on one encoding: the texts of the two exceptions, and how an
 * error mode is chosen from the call, the codec and the fallback.
 */
#include "stringcodec/codec.h"

#include "stringcodec/codec_error.h"
#include "stringcodec/invalid_character.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/testcodec.h"
#include "stringcodec/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace Test;

TEST(Codec, ErrorMessages)
{
    EXPECT_STREQ(invalid_character(0x20AC, "ASCII").what(), "U+20AC (ASCII)");
    EXPECT_STREQ(invalid_character(0x41, "X").what(), "U+0041 (X)");
    EXPECT_STREQ(invalid_character(0x1F600, "X").what(), "U+1F600 (X)");
    const std::string bytes = "\xE2\x82\x0A";
    EXPECT_STREQ(invalid_sequence(bytes.begin(), bytes.end(), "why").what(), "E2 82 0A (why)");

    // Held as the base class, to show that one codec_error handler can catch it and still read the
    // message.
    const codec_error &error = invalid_sequence(bytes.begin(), bytes.begin() + 1, "r");
    EXPECT_STREQ(error.what(), "E2 (r)");
}

TEST(Codec, DefaultModeIsTheCodecsAndThenThrow)
{
    EXPECT_EQ(Utf8().create_decoder()->error_mode(), THROW_ON_ERROR);
    EXPECT_EQ(Utf8(IGNORE_ERRORS).create_decoder()->error_mode(), IGNORE_ERRORS);
    EXPECT_EQ(Utf8(IGNORE_ERRORS).create_encoder()->error_mode(), IGNORE_ERRORS);
    // A mode given to the create call wins over the codec's own.
    EXPECT_EQ(Utf8(IGNORE_ERRORS).create_encoder(TRANSLITERATE)->error_mode(), TRANSLITERATE);
    // Made without a codec there is no mode to inherit, so DEFAULT becomes THROW_ON_ERROR.
    EXPECT_EQ(Utf8::Encoder().error_mode(), THROW_ON_ERROR);
    EXPECT_EQ(Utf8::Decoder(DEFAULT).error_mode(), THROW_ON_ERROR);
}

} // namespace
} // namespace Qor::StringCodec
