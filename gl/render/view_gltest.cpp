#include <gtest/gtest.h>

#include "gl/render/view.h"

#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/testing/glwindow.h"
#include "gl/framebuffer.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/windowview.h"
#include "gl/rendertarget.h"
#include "graphics/display.h"
#include "graphics/window.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sigc++/connection.h>

namespace Qor::GL {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel read_pixel(Framebuffer &framebuffer, int x, int y)
{
    framebuffer.bind();
    Pixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    Framebuffer::unbind();
    return pixel;
}

void fill(Framebuffer &framebuffer, float r, float g, float b)
{
    glClearColor(r, g, b, 1);
    framebuffer.clear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

// Notes what a view does with its content and what the renderer holds meanwhile.
class Probe : public Renderable {
public:
    void setup_frame(Renderer &renderer) override
    {
        calls.push_back("setup");
        renderer_ = &renderer;
    }

    void render(Renderer &renderer, const Tag &tag) const override
    {
        calls.push_back(&renderer == renderer_ ? "render" : "render with another renderer");
        camera = renderer.get_camera();
        matrix = renderer.get_matrix();
        this->tag = tag;
        target = Framebuffer::current();
        if (fail)
            throw std::runtime_error("drawing failed");
    }

    void finish_frame() override { calls.push_back("finish"); }

    bool fail = false;
    mutable std::vector<std::string> calls;
    mutable const Camera *camera = nullptr;
    mutable Matrix matrix;
    mutable Tag tag{"unset"};
    mutable Framebuffer *target = nullptr;

private:
    Renderer *renderer_ = nullptr;
};

class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!EXT_framebuffer_object)
            GTEST_SKIP() << "no framebuffer objects";
    }

    void TearDown() override { Framebuffer::unbind(); }

    RenderTarget target_{8, 6, (RenderTargetFormat(OUTPUT_COLOR), RGBA8, OUTPUT_DEPTH)};
};

TEST_F(ViewTest, FrameProtocol)
{
    Framebuffer &framebuffer = target_.get_framebuffer();
    View view(framebuffer);
    Camera camera;
    camera.set_position(LinAl::Vector3(1, 2, 3));
    view.set_camera(&camera);
    Probe probe;
    view.set_content(&probe);

    fill(framebuffer, 1, 0, 0);
    view.render();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"setup", "render", "finish"}));
    EXPECT_EQ(probe.camera, &camera);
    EXPECT_EQ(probe.matrix, camera.get_view_matrix());
    EXPECT_EQ(probe.tag, Tag());
    EXPECT_EQ(probe.target, &framebuffer);
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    EXPECT_EQ(read_pixel(framebuffer, 4, 3), (Pixel{0, 0, 0, 0})) << "cleared";

    // Without a camera: the identity.
    view.set_camera(nullptr);
    probe.calls.clear();
    view.render();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"setup", "render", "finish"}));
    EXPECT_EQ(probe.camera, nullptr);
    EXPECT_EQ(probe.matrix, Matrix());

    // A failed frame leaves the window-system framebuffer bound and the next frame works.
    probe.fail = true;
    probe.calls.clear();
    EXPECT_THROW(view.render(), std::runtime_error);
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"setup", "render"}));
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    probe.fail = false;
    probe.calls.clear();
    view.render();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"setup", "render", "finish"}));

    // Without content it only clears.
    view.set_content(nullptr);
    probe.calls.clear();
    fill(framebuffer, 1, 0, 0);
    view.render();
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(read_pixel(framebuffer, 4, 3), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
}

TEST_F(ViewTest, CamerasTakeTheAspectOfTheView)
{
    View view(target_.get_framebuffer());
    Camera camera;
    camera.set_aspect_ratio(2);
    view.set_camera(&camera);
    EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 4.0f / 3);
    Camera follower;
    view.follow_aspect(follower);
    follower.set_aspect_ratio(1);
    view.follow_aspect(follower);
    EXPECT_FLOAT_EQ(follower.get_aspect_ratio(), 4.0f / 3);

    // A framebuffer without a size has no aspect to give.
    Framebuffer empty;
    View sizeless(empty);
    sizeless.set_camera(&camera);
    sizeless.follow_aspect(follower);
    EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 4.0f / 3);
    EXPECT_FLOAT_EQ(follower.get_aspect_ratio(), 4.0f / 3);
}

// Resizes the test window through the X server and waits for the window to report it.
class WindowViewTest : public testing::Test {
protected:
    void TearDown() override
    {
        resize(64, 64);
        Framebuffer::system().viewport(0, 0, 64, 64);
    }

    void resize(unsigned width, unsigned height)
    {
        bool reported = false;
        sigc::connection connection =
            window_.signal_resize.connect([&](unsigned w, unsigned h) {
                reported = reported || (w == width && h == height);
            });
        Graphics::WindowOptions options = window_.get_options();
        options.width = width;
        options.height = height;
        window_.reconfigure(options);
        for (unsigned i = 0; i < 5000 && !reported; ++i) {
            testing_window_.get_display().tick();
            if (!reported)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        connection.disconnect();
        ASSERT_TRUE(reported) << "no resize to " << width << "x" << height;
    }

    Testing::GLWindow &testing_window_ = Testing::GLWindow::get_current();
    Graphics::Window &window_ = testing_window_.get_window();
};

TEST_F(WindowViewTest, FollowsTheWindowSize)
{
    Camera camera;
    Camera follower;
    {
        WindowView view(window_, testing_window_.get_context());
        EXPECT_EQ(view.get_width(), 64u);
        view.set_camera(&camera);
        view.follow_aspect(follower);
        EXPECT_EQ(camera.get_aspect_ratio(), 1);

        resize(1280, 720);
        EXPECT_EQ(view.get_width(), 1280u);
        EXPECT_EQ(view.get_height(), 720u);
        const int *viewport = Framebuffer::system().get_viewport();
        EXPECT_EQ((std::array<int, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
                  (std::array<int, 4>{0, 0, 1280, 720}));
        Framebuffer::unbind();
        GLint gl_viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, gl_viewport);
        EXPECT_EQ(gl_viewport[2], 1280);
        EXPECT_EQ(gl_viewport[3], 720);
        EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 1280.0f / 720);
        EXPECT_FLOAT_EQ(follower.get_aspect_ratio(), 1280.0f / 720);
    }
    // The view is gone: its cameras keep their aspect.
    resize(100, 50);
    EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 1280.0f / 720);
    EXPECT_FLOAT_EQ(follower.get_aspect_ratio(), 1280.0f / 720);
}

} // namespace
} // namespace Qor::GL
