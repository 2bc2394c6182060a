#ifndef QOR_SHOW_PROGRAM_GLIMMERWAYAPP_H_
#define QOR_SHOW_PROGRAM_GLIMMERWAYAPP_H_

#include "demoscene/launcher.h"
#include "show/resources.h"

namespace Qor::Show {

// The show's program: the launcher around Glimmerway and its collection. Linking it registers
// it with the start-up, which qor_main runs.
class GlimmerwayApp : public DemoScene::Launcher<GlimmerwayApp> {
public:
    GlimmerwayApp(int argc, char **argv);

    DemoScene::Resources &get_resources() override;
    DemoScene::Demo *create_demo() override;

private:
    // After the launcher's part: the window, the GL context and the audio device come first.
    Resources resources;
};

} // namespace Qor::Show

#endif
