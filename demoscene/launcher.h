#ifndef QOR_DEMOSCENE_LAUNCHER_H_
#define QOR_DEMOSCENE_LAUNCHER_H_

#include "app/registeredapplication.h"
#include "demoscene/launcherbase.h"

namespace Qor::DemoScene {

// The program of a show T, which derives from Launcher<T>, keeps its resource collection as a
// member and supplies get_resources and create_demo:
//
//     class Show : public Qor::DemoScene::Launcher<Show> {
//     public:
//         Show(int argc, char **argv) : Launcher(argc, argv) { ... }
//         Resources &get_resources() override { return resources; }
//         Demo *create_demo() override { return new MyDemo(window, gl_context, resources); }
//     private:
//         Resources resources{"show.qdp"}; // after the window, the context and the audio
//     };
//
// The library's main creates it with the command line (a usage error exits with 1, any other
// error with 124), starts it, and ticks it until Escape, the window's close request or the end
// of the sequence exits with 0. The window's title is the program's file name.
template <typename T>
class Launcher : public RegisteredApplication<T>, public LauncherBase {
public:
    Launcher(int argc, char **argv)
        : LauncherBase(argc, argv)
    {}

    int main() override
    {
        // T's collection goes before this base: the demo and the prompt, which use its items,
        // must go first, also when the show fails.
        struct EndShow {
            ~EndShow() { launcher.end_show(); }
            Launcher &launcher;
        } end_show{*this};
        start();
        return Application::main();
    }

    void exit(int code) override { Application::exit(code); }

protected:
    void tick() override { LauncherBase::tick(); }
};

} // namespace Qor::DemoScene

#endif
