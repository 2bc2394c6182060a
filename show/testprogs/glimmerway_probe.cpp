// The whole show as its program plays it, for the show's tests and its benchmark. It takes the
// show's options, ends with 0 after the first frame past the beat QOR_PROBE_END_BEAT when that
// is set, and reports on standard output, one line each:
//   shot BEAT CONTENT MAX MEAN ITERATION LINE
//       after the first frame at or past each beat of QOR_PROBE_SHOTS (blank-separated): the
//       stage's content ("none" without one), the brightest channel value and the mean of all
//       channels of the window's picture, and the loop iteration and listing line that the
//       content's walk has reached; with QOR_PROBE_SHOT_DIR the picture is also written there
//       as shot-BEAT.ppm
//   startup SECONDS     the time to build the show's collection and the show itself
//   frames COUNT MEDIAN P99
//       at the end: the frames drawn, and the median and 99th-percentile time in milliseconds
//       that drawing one took

#include "core/time.h"
#include "demoscene/launcher.h"
#include "gl/framebuffer.h"
#include "io/console.h"
#include "io/print.h"
#include "show/glimmerway.h"
#include "show/resources.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <algorithm>

namespace {

using namespace Qor;

const char *content_name(Show::Glimmerway &show)
{
    const Show::CodeContent *content = show.get_stage().get_content();
    if (!content)
        return "none";
    if (dynamic_cast<const Show::HelloContent *>(content))
        return "hello";
    if (dynamic_cast<const Show::LissajousContent *>(content))
        return "lissajous";
    if (dynamic_cast<const Show::PagesContent *>(content))
        return "pages";
    if (dynamic_cast<const Show::FractalContent *>(content))
        return "fractal";
    if (dynamic_cast<const Show::GreetsContent *>(content))
        return "greets";
    return "other";
}

std::vector<float> beats_from(const char *text)
{
    std::vector<float> beats;
    std::istringstream in(text ? text : "");
    for (float beat; in >> beat;)
        beats.push_back(beat);
    std::sort(beats.begin(), beats.end());
    return beats;
}

class GlimmerwayProbe : public DemoScene::Launcher<GlimmerwayProbe> {
public:
    GlimmerwayProbe(int argc, char **argv)
        : Launcher(argc, argv)
        , shots(beats_from(std::getenv("QOR_PROBE_SHOTS")))
        , shot_dir(std::getenv("QOR_PROBE_SHOT_DIR") ? std::getenv("QOR_PROBE_SHOT_DIR") : "")
        , end_beat(std::getenv("QOR_PROBE_END_BEAT") ? std::atof(std::getenv("QOR_PROBE_END_BEAT"))
                                                     : -1)
    {
        const Time::TimeStamp start = Time::now();
        resources = std::make_unique<Show::Resources>();
        collection_time = Time::now() - start;
    }

    ~GlimmerwayProbe() { report_frames(); }

    DemoScene::Resources &get_resources() override { return *resources; }

    DemoScene::Demo *create_demo() override
    {
        const Time::TimeStamp start = Time::now();
        auto *show = new Show::Glimmerway(window, gl_context, *resources);
        IO::print(IO::cout, "startup %.3f\n",
                  (collection_time + (Time::now() - start)) / Time::sec);
        return show;
    }

protected:
    void tick() override
    {
        const Time::TimeStamp start = Time::now();
        const float beat = demo ? demo->get_sequencer().get_current_beat() : -1;
        Launcher::tick();
        // Ticks that wait for the next frame time or the end of the hold draw nothing.
        if (!demo || demo->get_sequencer().get_current_beat() == beat)
            return;
        frame_times.push_back((Time::now() - start) / Time::msec);
        take_shots();
        if (end_beat >= 0 && demo->get_sequencer().get_current_beat() > end_beat)
            exit(0);
    }

private:
    void take_shots()
    {
        auto &show = static_cast<Show::Glimmerway &>(*demo);
        const float beat = demo->get_sequencer().get_current_beat();
        while (next_shot < shots.size() && beat >= shots[next_shot]) {
            shoot(shots[next_shot], show);
            ++next_shot;
        }
    }

    void shoot(float beat, Show::Glimmerway &show)
    {
        const unsigned width = window.get_width();
        const unsigned height = window.get_height();
        std::vector<unsigned char> pixels(std::size_t(width) * height * 3);
        GL::Framebuffer *previous = GL::Framebuffer::current();
        GL::Framebuffer::system().bind();
        // The driver's back buffer still holds the frame after the swap.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE,
                     pixels.data());
        previous->bind();
        unsigned brightest = 0;
        double sum = 0;
        for (unsigned char value : pixels) {
            brightest = std::max<unsigned>(brightest, value);
            sum += value;
        }
        const Show::CodeStepper &stepper = show.get_stage().get_stepper();
        IO::print(IO::cout, "shot %g %s %u %.2f %u %u\n", beat, content_name(show), brightest,
                  sum / double(pixels.size()), stepper.get_iteration(), stepper.get_line());
        if (!shot_dir.empty())
            write_ppm(shot_dir + "/shot-" + std::to_string(int(beat * 100)) + ".ppm", width, height,
                      pixels);
    }

    static void write_ppm(const std::string &path, unsigned width, unsigned height,
                          const std::vector<unsigned char> &pixels)
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        // GL's rows go up from the bottom.
        for (unsigned y = height; y-- > 0;)
            out.write(reinterpret_cast<const char *>(pixels.data()) + std::size_t(y) * width * 3,
                      std::streamsize(width) * 3);
    }

    void report_frames()
    {
        if (frame_times.empty())
            return;
        std::vector<double> sorted = frame_times;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        IO::print(IO::cout, "frames %u %.3f %.3f\n", unsigned(sorted.size()), median, p99);
    }

    std::unique_ptr<Show::Resources> resources;
    Time::TimeDelta collection_time;
    std::vector<float> shots;
    std::size_t next_shot = 0;
    std::string shot_dir;
    double end_beat;
    std::vector<double> frame_times;
};

} // namespace
