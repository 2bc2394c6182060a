/*
 * Checks that a sound holds exactly what its decoder delivers, and that an OpenAL buffer gets as
 * many bytes whether it loads from a file or from a data file's text. The tests make MP3 files
 * from the fixtures, decode them, and compare formats, sizes and, for the first, the samples
 * themselves. Failed loads are tried on objects already filled, to show that their contents stay.
 */
#include "al/buffer.h"
#include "al/mp3decoder.h"
#include "al/sound.h"
#include "al/testaudio.h"
#include "al/testsounds.h"
#include "al/unsupported_sound.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "strings/utils.h"

#include <AL/al.h>
#include <gtest/gtest.h>

namespace Qor::AL {
namespace {

using namespace Test;

// Reads in steps of 8192 bytes, unlike Sound's growing block, so equal results also show that the
// size of the reads does not matter.
std::string decode_all(SoundDecoder &decoder)
{
    std::string out;
    char buffer[8192];
    while (unsigned n = decoder.read(buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}

TEST(Sound, EmptyUntilLoaded)
{
    Sound sound;
    EXPECT_EQ(sound.get_format(), FORMAT_MONO8);
    EXPECT_EQ(sound.get_frequency(), 0u);
    EXPECT_EQ(sound.get_size(), 0u);
    EXPECT_EQ(sound.get_data(), nullptr);
}

TEST(Sound, LoadsAllOfAnMp3WhoseSizeIsUnknown)
{
    std::filesystem::path path = make_mp3(fixtures()[0]);
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_file(path.string());
    std::string expected = decode_all(*decoder);

    Sound sound;
    sound.load_file(path.string());
    EXPECT_EQ(sound.get_format(), FORMAT_STEREO16);
    EXPECT_EQ(sound.get_frequency(), 44100u);
    ASSERT_EQ(sound.get_size(), expected.size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print all the samples.
    EXPECT_TRUE(std::string(sound.get_data(), sound.get_size()) == expected);

    // A second load replaces the first; a failed one leaves it.
    std::string mono = read_bytes(make_mp3(fixtures()[1]));
    IO::Memory in(mono.data(), static_cast<unsigned>(mono.size()));
    sound.load_io(in);
    EXPECT_EQ(sound.get_format(), FORMAT_MONO16);
    EXPECT_EQ(sound.get_frequency(), 22050u);
    unsigned mono_size = sound.get_size();
    EXPECT_GT(mono_size, 0u);
    // These bytes are no MPEG audio, so open_io throws before load_decoder runs.
    IO::Memory junk("RIFFjunkjunk", 12);
    EXPECT_THROW(sound.load_io(junk), unsupported_sound);
    EXPECT_EQ(sound.get_size(), mono_size);
}

using BufferTest = AudioTest;

// The size in bytes as OpenAL itself reports it, not as Buffer may remember it.
int buffer_size(const Buffer &buffer)
{
    ALint size = 0;
    alGetBufferi(buffer.get_name(), AL_SIZE, &size);
    return size;
}

// Loads the buffer from data file text. Returns the error's message, or an empty string on
// success; an exception other than data_error passes through to the test.
std::string load_text(Buffer &buffer, const std::string &text)
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, "sounds");
    Buffer::Loader loader(buffer);
    try {
        loader.load(parser);
        return "";
    } catch (const DataFile::data_error &e) {
        return e.what();
    }
}

TEST_F(BufferTest, LoadsFromFilesAndDataFiles)
{
    std::filesystem::path path = make_mp3(fixtures()[1]);
    Sound sound;
    sound.load_file(path.string());

    Buffer from_file;
    from_file.load_file(path.string());
    EXPECT_EQ(buffer_size(from_file), int(sound.get_size()));

    Buffer from_data;
    std::string mp3 = read_bytes(path);
    // The whole MP3 file goes into the text as one quoted string, escaped so that its arbitrary
    // bytes survive the parser, and must decode to the same size as from the file.
    EXPECT_EQ(load_text(from_data, "sound_data \"" + c_escape(mp3, true) + "\";\n"), "");
    EXPECT_EQ(buffer_size(from_data), int(sound.get_size()));

    // Errors name the statement; the buffer keeps what it had.
    EXPECT_EQ(load_text(from_data, "\nsound_data \"RIFF\";\n"),
              "sounds:2: Qor::AL::unsupported_sound (52 49 46 46 00 00 00 00)");
    // ID3 passes the check of the first bytes, so this error comes later, from an MP3 decoder that
    // finds no frames, and is not an unsupported_sound.
    EXPECT_EQ(load_text(from_data, "sound_data \"ID3\";\n"), "sounds:1: std::runtime_error (no mp3 data)");
    EXPECT_EQ(buffer_size(from_data), int(sound.get_size()));

    // An empty sound hands OpenAL nothing, which it refuses.
    Buffer empty;
    // The sound has a null data pointer and a frequency of 0; the buffer must stay at size 0
    // without an exception.
    empty.data(Sound());
    EXPECT_EQ(buffer_size(empty), 0);
}

} // namespace
} // namespace Qor::AL
