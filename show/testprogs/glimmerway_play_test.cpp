// The whole show played by its program under the test's X server, at a fixed frame rate
// without waiting, with OpenAL Soft's null device: it must end by itself with 0, and the
// pictures at chosen beats must show what the sequence puts there.

#include "core/testchild.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Qor::Show {
namespace {

struct Shot {
    std::string content;
    unsigned brightest = 0;
    double mean = 0;
    unsigned iteration = 0;
    unsigned line = 0;
};

// Beat -> what the probe saw after the first frame at or past it.
std::map<float, Shot> shots_of(const std::string &output)
{
    std::map<float, Shot> shots;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        float beat;
        Shot shot;
        if (words >> word && word == "shot" &&
            words >> beat >> shot.content >> shot.brightest >> shot.mean >> shot.iteration >>
                shot.line)
            shots[beat] = shot;
    }
    return shots;
}

// The whole show from the data directory, in a window of the size, at that many frames per
// second of show time, with shots at the beats, whose pictures go to shot_dir if one is given.
Testing::ChildResult play(const std::string &size, unsigned fps, const char *shots,
                          const std::string &shot_dir = {})
{
    std::string window = "-w" + size;
    std::string frame_rate = "--fps=" + std::to_string(fps);
    return Testing::run_in_child([&] {
        if (chdir(QOR_SOURCE_DIR) != 0)
            return 201;
        setenv("QOR_PROBE_SHOTS", shots, 1);
        if (!shot_dir.empty())
            setenv("QOR_PROBE_SHOT_DIR", shot_dir.c_str(), 1);
        char *argv[] = {const_cast<char *>(QOR_SHOW_PROBE), window.data(), frame_rate.data(),
                        const_cast<char *>("--no-vsync"), nullptr};
        execv(argv[0], argv);
        return 202;
    });
}

TEST(Glimmerway, PlaysToItsEndWithEachContentWhereTheSequencePutsIt)
{
    const Testing::ChildResult result =
        play("320x180", 20, "0.1 30 60 111.85 112.05 140 210 290 328.85");
    ASSERT_EQ(result.status, 0) << result.err;

    const std::map<float, Shot> shots = shots_of(result.out);
    ASSERT_EQ(shots.size(), 9u) << result.out;
    // Out of black at the start, into black at the end.
    for (float beat : {0.1f, 328.85f}) {
        SCOPED_TRACE(beat);
        EXPECT_LE(shots.at(beat).brightest, 8u);
    }
    const std::map<float, std::string> contents = {
        {30, "hello"}, {60, "lissajous"}, {140, "pages"}, {210, "fractal"}, {290, "greets"}};
    for (const auto &[beat, content] : contents) {
        SCOPED_TRACE(beat);
        const Shot &shot = shots.at(beat);
        EXPECT_EQ(shot.content, content);
        EXPECT_GE(shot.brightest, 128u);
        EXPECT_GE(shot.mean, 2.0);
    }
    // The pages draw the Lissajous figure on from its iteration 180: on the last frame before
    // they take it over, the figure's own walk is in the iteration before that one.
    EXPECT_EQ(shots.at(111.85f).content, "lissajous");
    EXPECT_EQ(shots.at(111.85f).iteration, 179u);
    EXPECT_EQ(shots.at(112.05f).content, "pages");
    EXPECT_EQ(shots.at(112.05f).iteration, 0u);
}

// Windows as small as the option takes, where the glow's pictures, a quarter of the window,
// would have no texel: the show plays to its end. Few frames suffice.
TEST(Glimmerway, PlaysToItsEndInTheSmallestWindows)
{
    for (const char *size : {"1x1", "3x3", "7x2"}) {
        SCOPED_TRACE(size);
        const Testing::ChildResult result = play(size, 5, "30 290");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::map<float, Shot> shots = shots_of(result.out);
        ASSERT_EQ(shots.size(), 2u) << result.out;
        EXPECT_EQ(shots.at(30).content, "hello");
        EXPECT_EQ(shots.at(290).content, "greets");
    }
}

// Windows with one side beyond GL's largest picture (llvmpipe's is 16384) and the other small:
// the show plays to its end, and the light pages cover the whole window, also where GL's largest
// viewport does not reach.
TEST(Glimmerway, PlaysToItsEndInWindowsLongerThanGLsPictures)
{
    std::string shot_dir = (std::filesystem::temp_directory_path() / "qor_shots_XXXXXX").string();
    ASSERT_NE(mkdtemp(shot_dir.data()), nullptr);
    struct Case {
        unsigned width;
        unsigned height;
    };
    for (const Case &c : {Case{20000, 8}, Case{8, 20000}}) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const Testing::ChildResult result = play(size, 2, "112 290", shot_dir);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::map<float, Shot> shots = shots_of(result.out);
        ASSERT_EQ(shots.size(), 2u) << result.out;
        EXPECT_EQ(shots.at(290).content, "greets");
        ASSERT_EQ(shots.at(112).content, "pages");

        std::ifstream file(shot_dir + "/shot-11200.ppm", std::ios::binary);
        const std::string shot((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        const std::string header = "P6\n" + std::to_string(c.width) + " " +
                                   std::to_string(c.height) + "\n255\n";
        ASSERT_EQ(shot.size(), header.size() + std::size_t(c.width) * c.height * 3);
        ASSERT_EQ(shot.compare(0, header.size(), header), 0);
        const auto dark = std::find_if(shot.begin() + std::ptrdiff_t(header.size()), shot.end(),
                                       [](char value) { return (unsigned char)value < 64; });
        const std::size_t pixel = std::size_t(dark - shot.begin()) - header.size();
        EXPECT_TRUE(dark == shot.end())
            << "dark pixel " << pixel / 3 % c.width << ", " << pixel / 3 / c.width << " from the top";
    }
    std::filesystem::remove_all(shot_dir);
}

} // namespace
} // namespace Qor::Show
