/*
 * Covers what the decoder base does without decoding: recognising data by its first bytes,
 * reporting data it does not know, and the arithmetic of the four formats. The streams are held in
 * memory, so each test spells out the bytes it depends on. Errors are compared by their text,
 * since callers see the signature or the function's name there.
 */
#include "al/sounddecoder.h"
#include "al/mp3decoder.h"
#include "al/unsupported_sound.h"
#include "io/file_not_found.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::AL {
namespace {

TEST(SoundDecoder, DetectsMpegAudioByItsFirstBytes)
{
    struct Case {
        std::string signature;
        bool mpeg;
    };
    // The second byte needs only its three top bits set: E0 passes and DF does not. A lone FF or a
    // bare ID is too short to tell.
    for (const Case &c : {Case{"", false}, Case{"\xFF", false}, Case{"\xFF\xFB", true},
                          Case{"\xFF\xE0\x01", true}, Case{"\xFF\xDF\x00\x00", false},
                          Case{"ID", false}, Case{"ID3", true}, Case{"ID3garbage", true},
                          Case{"RIFF\x10\x00\x00\x00", false}, Case{"OggS", false}})
        EXPECT_EQ(Mp3Decoder::detect(c.signature), c.mpeg) << c.signature;
}

// Returns the message of the refusal, or "accepted" where there is none. A refused stream must
// also be back at its start.
std::string unsupported_message(const std::string &data)
{
    IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
    try {
        SoundDecoder::open_io(in);
    } catch (const unsupported_sound &e) {
        EXPECT_EQ(in.tell(), 0);
        return e.what();
    }
    return "accepted";
}

TEST(SoundDecoder, UnknownDataNamesItsFirstEightBytes)
{
    // The length is given because the data contains zero bytes, at which a plain literal would
    // end. Of the 16 bytes only the first eight appear in the message.
    EXPECT_EQ(unsupported_message(std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16)),
              "52 49 46 46 24 08 00 00");
    // Missing bytes of a short stream read as zeros.
    EXPECT_EQ(unsupported_message("Ogg"), "4F 67 67 00 00 00 00 00");
    EXPECT_EQ(unsupported_message(""), "00 00 00 00 00 00 00 00");
    // One byte cannot show the whole sync, so even an FF is refused.
    EXPECT_EQ(unsupported_message("\xFF"), "FF 00 00 00 00 00 00 00");
}

TEST(SoundDecoder, OpenFileOfAMissingFileThrows)
{
    EXPECT_THROW(SoundDecoder::open_file("/nonexistent/music.mp3"), IO::file_not_found);
}

TEST(SoundDecoder, FormatTable)
{
    struct Case {
        unsigned sample_size, channels;
        int format;
    };
    // Each row is checked both ways: size and channels to format, and format back to each of them.
    // The unit size is their product, 4 for the last row.
    for (Case c : {Case{1, 1, FORMAT_MONO8}, Case{2, 1, FORMAT_MONO16},
                   Case{1, 2, FORMAT_STEREO8}, Case{2, 2, FORMAT_STEREO16}}) {
        EXPECT_EQ(SoundDecoder::create_format(c.sample_size, c.channels), c.format);
        EXPECT_EQ(SoundDecoder::get_sample_size(c.format), c.sample_size);
        EXPECT_EQ(SoundDecoder::get_n_channels(c.format), c.channels);
        EXPECT_EQ(SoundDecoder::get_unit_size(c.format), c.sample_size * c.channels);
    }
    EXPECT_EQ(FORMAT_STEREO16, 0x1103);
    // Gives the exception's text, which is the name of the function that threw, or "no error".
    // Exceptions of other types are not caught.
    auto message = [](auto call) {
        try {
            call();
        } catch (const std::invalid_argument &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { SoundDecoder::create_format(3, 2); }), "create_format");
    EXPECT_EQ(message([] { SoundDecoder::create_format(2, 3); }), "create_format");
    // 0x1104 is the first value after FORMAT_STEREO16, just outside the table.
    EXPECT_EQ(message([] { SoundDecoder::get_sample_size(0x1104); }), "get_sample_size");
    EXPECT_EQ(message([] { SoundDecoder::get_n_channels(0); }), "get_n_channels");
    // get_unit_size has no check of its own, so the error carries the name of a function it calls.
    EXPECT_EQ(message([] { SoundDecoder::get_unit_size(0x10FF); }), "get_sample_size");
}

} // namespace
} // namespace Qor::AL
