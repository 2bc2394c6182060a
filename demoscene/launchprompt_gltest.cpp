/*
 * Checks that a prompt is refused without a font, then checks each line by comparing its width
 * with that of the expected string in the same font.
 */
#include "demoscene/launchprompt.h"
#include "demoscene/resources.h"
#include "demoscene/testuifont.h"
#include "gl/render/font.h"
#include "stringcodec/utf8.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::DemoScene {
namespace {

TEST(LaunchPrompt, LinesAndCountdown)
{
    DemoScene::Test::UiFont ui_font;
    Resources resources;
    // Nothing has set a ui font yet, so get_ui_font throws from the constructor's initialisers.
    EXPECT_THROW(LaunchPrompt prompt(resources), std::runtime_error);
    ui_font.add_to(resources);
    const GL::Font &font = resources.get_ui_font();
    StringCodec::Utf8::Decoder decoder;
    const auto width = [&](const std::string &line) {
        return font.get_string_width(line, decoder);
    };

    LaunchPrompt prompt(resources);
    EXPECT_EQ(prompt.get_countdown_text().get_width(), 0);
    EXPECT_EQ(prompt.get_windowed_text().get_width(), width("Press ENTER now to remain windowed"));
    EXPECT_EQ(prompt.get_exit_text().get_width(), width("Press ESC at any time to exit"));
    prompt.set_countdown(5);
    EXPECT_EQ(prompt.get_countdown_text().get_width(), width("Going fullscreen in 5..."));
    // A second number shows that the line is rebuilt, not just filled once; 10 also has one digit
    // more than 5.
    prompt.set_countdown(10);
    EXPECT_EQ(prompt.get_countdown_text().get_width(), width("Going fullscreen in 10..."));
    EXPECT_EQ(prompt.get_countdown(), 10);
    // Passes when drawing throws nothing; no pixels are compared.
    prompt.render();
}

} // namespace
} // namespace Qor::DemoScene
