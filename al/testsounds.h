#ifndef QOR_AL_TESTSOUNDS_H_
#define QOR_AL_TESTSOUNDS_H_

// MPEG audio fixtures encoded on the fly with sox, lame and twolame, and reference decodes by
// mpg123.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace Qor::AL::Test {

inline const std::filesystem::path &fixture_dir()
{
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/qor_al_XXXXXX";
        const char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return dir;
}

inline void run(const std::string &command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline std::string read_bytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian 16-bit samples from byte from on.
inline std::vector<std::int16_t> to_samples(const std::string &bytes, std::size_t from = 0)
{
    std::vector<std::int16_t> samples((bytes.size() - from) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            static_cast<unsigned char>(bytes[from + 2 * i]) |
            static_cast<unsigned char>(bytes[from + 2 * i + 1]) << 8);
    return samples;
}

struct Fixture {
    const char *name;
    unsigned rate;
    unsigned channels;
    // Samples per channel in one frame.
    unsigned frame;
    // Encoder and options, given the input and output files after them; lame without an info
    // frame, so that every frame holds audio.
    const char *encoder;
    // What sox synthesises, tones where none is given.
    const char *signal = nullptr;
};

inline void PrintTo(const Fixture &f, std::ostream *out)
{
    *out << f.name;
}

// Layer III: MPEG-1 stereo, MPEG-2 mono (half-length frames), MPEG-1 mono, and low-rate VBR
// whose bit reservoir reaches about twenty frames back. Layer II: MPEG-1 stereo, MPEG-2 mono.
inline const std::vector<Fixture> &fixtures()
{
    static const std::vector<Fixture> list = {
        {"stereo44", 44100, 2, 1152, "lame -t --quiet -b 128"},
        {"mono22", 22050, 1, 576, "lame -t --quiet -m m -b 32"},
        {"mono48", 48000, 1, 1152, "lame -t --quiet -m m -b 64"},
        {"vbr22", 22050, 1, 576, "lame -t --quiet -V 9 -m m --resample 22.05"},
        {"layer2stereo44", 44100, 2, 1152, "twolame --quiet -b 192"},
        {"layer2mono22", 22050, 1, 1152, "twolame --quiet -m m -b 48"},
    };
    return list;
}

// Encodes seconds of tones; the same bytes on every run (sox -R: its dither repeats), so that
// what a test sees does not change from one run to the next.
inline std::filesystem::path make_mp3(const Fixture &f, double seconds = 2.5)
{
    std::filesystem::path mp3 = fixture_dir() / (std::string(f.name) + ".mp3");
    if (!std::filesystem::exists(mp3)) {
        std::filesystem::path wav = fixture_dir() / (std::string(f.name) + ".wav");
        std::string tones = f.signal         ? f.signal
                            : f.channels == 2 ? "sine 440 sine 660"
                                              : "sine 300";
        run("sox -R -n -r " + std::to_string(f.rate) + " -c " + std::to_string(f.channels) +
            " -b 16 " + wav.string() + " synth " + std::to_string(seconds) + " " + tones +
            " vol 0.5");
        run(std::string(f.encoder) + " " + wav.string() + " " + mp3.string());
    }
    return mp3;
}

// 16-bit samples decoded by mpg123, every frame kept.
inline std::vector<std::int16_t> reference_decode(const std::filesystem::path &mp3)
{
    std::filesystem::path raw = mp3;
    raw += ".raw";
    run("mpg123 -q -s --no-gapless " + mp3.string() + " > " + raw.string());
    return to_samples(read_bytes(raw));
}

} // namespace Qor::AL::Test

#endif
