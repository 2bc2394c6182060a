#include "show/glimmerway.h"

#include "core/time.h"
#include "datafile/data_error.h"
#include "show/drawables.h"

namespace Qor::Show {

namespace {

// Where the random corruption strikes the listing, in glyph cells.
constexpr unsigned corrupt_first_cell = 94;
constexpr unsigned corrupt_cell_count = 24;
// The pages continue the Lissajous figure this many iterations on.
constexpr unsigned pages_iteration_offset = 180;

constexpr const char *sequence_name = "glimmerway.seq";

} // namespace

Glimmerway::Glimmerway(Graphics::Window &window, Graphics::GLContext &context,
                       DataFile::Collection &resources)
    : Demo(window, context, resources)
    , stage(resources, &fade_overlay)
    , hello(resources)
    , set_hello(stage, &hello)
    , lissajous(resources)
    , set_lissajous(stage, &lissajous)
    , corrupt(stage.get_text(), corrupt_first_cell, corrupt_cell_count)
    , pages(resources, lissajous, pages_iteration_offset)
    , corrupt2(stage.get_text(), pages.get_code())
    , set_pages(stage, &pages)
    , fractal(resources)
    , set_fractal(stage, &fractal)
    , greets(resources)
    , set_greets(stage, &greets)
    , clear(stage, nullptr)
{
    // Everything that the stage and its contents draw with is loaded by now.
    check_drawables(resources);
    add_stage("stage", stage);
    things["fade"] = &fade_overlay;

    DemoScene::Sequencer &sequencer = get_sequencer();
    sequencer.define_action("set_hello", set_hello);
    sequencer.define_action("set_lissajous", set_lissajous);
    sequencer.define_action("set_pages", set_pages);
    sequencer.define_action("set_fractal", set_fractal);
    sequencer.define_action("set_greets", set_greets);
    sequencer.define_action("clear", clear);
    sequencer.define_action("corrupt", corrupt);
    sequencer.define_action("corrupt2", corrupt2);
    const std::string sequence_place = load_sequence(sequence_name);
    // The show would end at once, as if it had played.
    if (!sequencer.has_ranged_actions())
        throw DataFile::data_error(sequence_place, 0, "no action on the timeline");

    // Listing steps on a 60 Hz grid at any tempo: 1/30 beat at 120 beats per minute.
    const float beats_per_minute = static_cast<float>(Time::min / sequencer.get_beat_duration());
    stage.set_step_interval(beats_per_minute / 3600);
    set_music("hohdus-2k.mp3");
}

} // namespace Qor::Show
