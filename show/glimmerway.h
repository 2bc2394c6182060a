#ifndef QOR_SHOW_GLIMMERWAY_H_
#define QOR_SHOW_GLIMMERWAY_H_

#include "demoscene/demo.h"
#include "demoscene/fadeoverlay.h"
#include "show/codestage.h"
#include "show/corrupt.h"
#include "show/fractalcontent.h"
#include "show/greetscontent.h"
#include "show/hellocontent.h"
#include "show/lissajouscontent.h"
#include "show/pagescontent.h"

namespace Qor::Show {

// The show: the code stage under the fade overlay, the five contents with the actions that
// set them, the two corruptions and the clear, timed by the sequence "glimmerway.seq" to the
// music "hohdus-2k.mp3". Its sequence names the things "stage", "code" and "fade" and the
// actions "set_hello", "set_lissajous", "set_pages", "set_fractal", "set_greets", "clear",
// "corrupt", "corrupt2" and "step".
class Glimmerway : public DemoScene::Demo {
public:
    // Everything the show plays is loaded here: the collection's errors, the sequence's
    // (key_error without it, DataFile::data_error naming where it was read when it puts no
    // action on the timeline) and the contents' come out of it.
    Glimmerway(Graphics::Window &window, Graphics::GLContext &context,
               DataFile::Collection &resources);

    CodeStage &get_stage() { return stage; }

private:
    DemoScene::FadeOverlay fade_overlay;
    CodeStage stage;
    HelloContent hello;
    CodeStage::SetContent set_hello;
    LissajousContent lissajous;
    CodeStage::SetContent set_lissajous;
    Corrupt corrupt;
    PagesContent pages;
    Corrupt corrupt2;
    CodeStage::SetContent set_pages;
    FractalContent fractal;
    CodeStage::SetContent set_fractal;
    GreetsContent greets;
    CodeStage::SetContent set_greets;
    CodeStage::SetContent clear;
};

} // namespace Qor::Show

#endif
