/*
 * Drives a Screen with a content that paints coloured squares and notes the framebuffer, blending
 * and camera it is given. The tests then compare those notes and read single pixels of the two
 * pictures. They cover the order and build-up of steps, clearing, the state left after a step
 * throws, and the final drawing through the technique. Each test gets new objects from the
 * fixture, with both pictures filled black.
 */
#include "show/screen.h"

#include "gl/color.h"
#include "gl/framebuffer.h"
#include "gl/matrix.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/blend.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/testing/drawing.h"
#include "gl/testing/placedprogram.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;
using Testing::fill;
using Testing::pixel;

using Testing::black;
using Testing::red;
using Testing::green;
using Testing::blue;

// Draws each step as a 10 by 10 pixel square at x = 100 + 100 * iteration, y = 50, red for
// line 1, green for others; the overlay is a blue square at (300, 300). Notes where it draws.
class Painter : public Testing::TestContent {
public:
    Painter(DataFile::Collection &collection)
        : TestContent(collection, "test.code")
        , program(GL::Testing::placed_program(
              GL::Testing::fragment_source("uniform vec4 color;\n"
                                           "void main() { FRAG_COLOR = color; }\n")))
    {
        // The strip runs top left, bottom left, top right, bottom right, so its two triangles
        // cover the square from (0, 0) to (10, 10). draw moves it into place.
        GL::MeshBuilder builder(square);
        builder.begin(GL::TRIANGLE_STRIP);
        builder.vertex(0, 10);
        builder.vertex(0, 0);
        builder.vertex(10, 10);
        builder.vertex(10, 0);
        builder.end();
        // draw picks from these by index: 0 red, 1 green, 2 blue.
        colors[0].uniform("color", GL::Color(1, 0, 0, 1));
        colors[1].uniform("color", GL::Color(0, 1, 0, 1));
        colors[2].uniform("color", GL::Color(0, 0, 1, 1));
    }

    void render(GL::Renderer &renderer, unsigned iteration, unsigned line) override
    {
        TestContent::render(renderer, iteration, line);
        // Lets a test make a step fail while the screen has its target, blending and camera set.
        if (line == 99)
            throw std::runtime_error("bad step");
        step_targets.push_back(GL::Framebuffer::current());
        blends.push_back(GL::Blend::current());
        cameras.push_back(renderer.get_camera());
        draw(renderer, 100 + 100.0f * static_cast<float>(iteration), 50, line == 1 ? 0 : 1);
    }

    void render_overlay(GL::Renderer &renderer) override
    {
        overlay_targets.push_back(GL::Framebuffer::current());
        draw(renderer, 300, 300, 2);
    }

    std::vector<const GL::Framebuffer *> step_targets;
    std::vector<const GL::Blend *> blends;
    std::vector<const GL::Camera *> cameras;
    std::vector<const GL::Framebuffer *> overlay_targets;

private:
    void draw(GL::Renderer &renderer, float x, float y, unsigned color)
    {
        // Keeps each square's move to itself; otherwise the next square would start from the place
        // of the last.
        GL::Renderer::Push push(renderer);
        renderer.transform(GL::Matrix::translation(LinAl::Vector3(x, y, 0)));
        renderer.set_shader_program(program.get(), &colors[color]);
        square.draw(renderer);
    }

    std::unique_ptr<GL::Program> program;
    GL::Mesh square;
    GL::ProgramData colors[3];
};

class ScreenTest : public testing::Test {
protected:
    ScreenTest()
    {
        // A new render target's pixels are undefined, so the tests that look for black need both
        // pictures filled first.
        fill(screen.get_content_target(), 0, 0, 0);
        fill(screen.get_overlay_target(), 0, 0, 0);
    }

    Rgb content_pixel(int x, int y) { return pixel(screen.get_content_target(), x, y); }

    // One frame of a view's drawing.
    void frame()
    {
        GL::Renderer renderer;
        screen.setup_frame(renderer);
    }

    Testing::ScreenItems items;
    Screen screen{items};
    Painter painter{items};
};

TEST_F(ScreenTest, DrawsQueuedStepsInOrderIntoTheContentPicture)
{
    screen.set_content(painter);
    screen.queue_step(0, 1);
    screen.queue_step(0, 2);
    screen.queue_step(1, 1);
    frame();
    using Step = std::pair<unsigned, unsigned>;
    EXPECT_EQ(painter.rendered, (std::vector<Step>{{0, 1}, {0, 2}, {1, 1}}));
    // Addresses are compared, so each step must have seen the screen's own target and camera and
    // the shared alpha blending object.
    for (std::size_t i = 0; i < painter.rendered.size(); ++i) {
        EXPECT_EQ(painter.step_targets[i], &screen.get_content_target().get_framebuffer());
        EXPECT_EQ(painter.blends[i], &GL::Blend::alpha());
        EXPECT_EQ(painter.cameras[i], &screen.get_camera());
    }
    // Three steps still make one overlay drawing, into the other target.
    EXPECT_EQ(painter.overlay_targets,
              std::vector<const GL::Framebuffer *>{&screen.get_overlay_target().get_framebuffer()});
    // The frame must put back the blending and framebuffer it found, here none and the system's.
    EXPECT_EQ(GL::Blend::current(), nullptr);
    EXPECT_EQ(GL::Framebuffer::current(), &GL::Framebuffer::system());

    // Pixel units from the bottom left; the later step covers the earlier one.
    EXPECT_EQ(content_pixel(105, 55), green);
    // Iteration 1 stands at x = 200, so this point lies 5 pixels inside its square.
    EXPECT_EQ(content_pixel(205, 55), red);
    // Five pixels left of the first square; the next check is five pixels below it. Together they
    // pin its corner to (100, 50).
    EXPECT_EQ(content_pixel(95, 55), black);
    EXPECT_EQ(content_pixel(105, 45), black);
    EXPECT_EQ(pixel(screen.get_overlay_target(), 305, 305), blue);

    // The picture accumulates; the overlay is drawn every frame.
    screen.queue_step(2, 1);
    frame();
    frame();
    // Three steps and then one more make four: a step leaves the queue once drawn. The last frame
    // has no step but still draws the overlay, the third in all.
    EXPECT_EQ(painter.rendered.size(), 4u);
    EXPECT_EQ(painter.overlay_targets.size(), 3u);
    EXPECT_EQ(content_pixel(105, 55), green);
    EXPECT_EQ(content_pixel(305, 55), red);
}

TEST_F(ScreenTest, ClearingEmptiesThePictureOnceUnlessANewContentComesFirst)
{
    screen.set_content(painter);
    screen.queue_step(0, 1);
    frame();

    // A new content in the same frame keeps the picture: it draws over it.
    Painter next(items);
    screen.clear();
    // Setting a content empties the queue, and with it the mark by which clear asks for a black
    // picture.
    screen.set_content(next);
    screen.queue_step(1, 2);
    frame();
    EXPECT_EQ(content_pixel(105, 55), red);
    EXPECT_EQ(content_pixel(205, 55), green);

    screen.clear();
    frame();
    EXPECT_EQ(content_pixel(105, 55), black);
    EXPECT_EQ(content_pixel(205, 55), black);
    // Red stands in for a picture drawn after the clearing. The next frame must leave it alone,
    // because the first one used up the request.
    fill(screen.get_content_target(), 1, 0, 0);
    frame();
    EXPECT_EQ(content_pixel(5, 5), red);
    // Drawn only in the one frame in which it was the content.
    EXPECT_EQ(next.overlay_targets.size(), 1u);
}

TEST_F(ScreenTest, AFailingStepLeavesTheDrawingStateAsItWas)
{
    GL::RenderTarget output(8, 8, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA));
    // Binding a target other than the system's shows that the former framebuffer is put back, not
    // merely unbound.
    output.get_framebuffer().bind();
    screen.set_content(painter);
    screen.queue_step(0, 99);
    {
        GL::Renderer renderer;
        EXPECT_THROW(screen.setup_frame(renderer), std::runtime_error);
        // Depth 0 means that the exception undid the screen's push on the renderer as well.
        EXPECT_EQ(renderer.get_depth(), 0u);
    }
    EXPECT_EQ(GL::Framebuffer::current(), &output.get_framebuffer());
    EXPECT_EQ(GL::Blend::current(), nullptr);
    // Unbound before the output goes out of scope, so the next test starts from the system
    // framebuffer.
    GL::Framebuffer::unbind();
}

TEST_F(ScreenTest, ShowsBothPicturesThroughTheTechniquesPass)
{
    fill(screen.get_content_target(), 1, 0, 0);
    fill(screen.get_overlay_target(), 0, 1, 0);
    GL::RenderTarget output(8, 8, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA));
    // The tag without a pass goes first: both rounds share one output, and yellow left by the
    // other tag would spoil the check for black.
    for (const char *tag : {"other", ""}) {
        SCOPED_TRACE(tag);
        {
            GL::Renderer renderer;
            output.get_framebuffer().bind();
            screen.render(renderer, GL::Tag(tag));
            renderer.end();
        }
        // Yellow needs the red of the content picture and the green of the overlay, so a picture
        // missing from its texture unit would show here.
        EXPECT_EQ(pixel(output, 4, 4), *tag ? black : (Rgb{255, 255, 0}));
        GL::Framebuffer::unbind();
    }
}

} // namespace
} // namespace Qor::Show
