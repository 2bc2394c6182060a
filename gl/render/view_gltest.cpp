/*
 * Tests views against a live GL context, first on an offscreen target and then on the test window.
 * A probe in place of real content records the calls and state of a frame, which shows the order
 * of the protocol and what happens when drawing fails. The window tests resize the real window and
 * wait for its signal before they look at sizes, viewport and cameras. The last test draws a small
 * scene and compares the colours at chosen world points.
 */
#include <gtest/gtest.h>

#include "gl/render/view.h"

#include "datafile/collection.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/testing/glwindow.h"
#include "gl/fragmentshader.h"
#include "gl/framebuffer.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/object.h"
#include "gl/render/objectinstance.h"
#include "gl/render/orderedscene.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/render/windowview.h"
#include "gl/rendertarget.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/testshaders.h"
#include "gl/vertexshader.h"
#include "graphics/display.h"
#include "graphics/window.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sigc++/connection.h>

namespace Qor::GL {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Leaves the window-system framebuffer bound, so a test that cares which one a view left bound
// must check that before reading a pixel.
Pixel read_pixel(Framebuffer &framebuffer, int x, int y)
{
    framebuffer.bind();
    Pixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    Framebuffer::unbind();
    return pixel;
}

// Puts the clear colour back to transparent black afterwards. View::render clears with whatever
// colour is set, and the tests expect (0, 0, 0, 0) from it.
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
        // Kept so that render can tell whether it is given the same renderer.
        renderer_ = &renderer;
    }

    void render(Renderer &renderer, const Tag &tag) const override
    {
        calls.push_back(&renderer == renderer_ ? "render" : "render with another renderer");
        camera = renderer.get_camera();
        matrix = renderer.get_matrix();
        this->tag = tag;
        target = Framebuffer::current();
        // Thrown after everything is noted, so a failed frame shows "setup" and "render" but no
        // "finish".
        if (fail)
            throw std::runtime_error("drawing failed");
    }

    void finish_frame() override { calls.push_back("finish"); }

    bool fail = false;
    // These are mutable because render is const and still has to record what it saw.
    mutable std::vector<std::string> calls;
    mutable const Camera *camera = nullptr;
    mutable Matrix matrix;
    // Starts with a name of its own, so that a comparison with the default tag can't succeed
    // unless render has stored one.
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

    // 8 x 6 gives an aspect ratio of 4:3, which differs from the values the cameras are set to
    // beforehand.
    RenderTarget target_{8, 6, (RenderTargetFormat(OUTPUT_COLOR), RGBA8, OUTPUT_DEPTH)};
};

TEST_F(ViewTest, FrameProtocol)
{
    Framebuffer &framebuffer = target_.get_framebuffer();
    View view(framebuffer);
    Camera camera;
    // Away from the origin the view matrix is not the identity, so this case can't be confused
    // with the one without a camera.
    camera.set_position(LinAl::Vector3(1, 2, 3));
    view.set_camera(&camera);
    Probe probe;
    view.set_content(&probe);

    // Red beforehand, so that the transparent pixel read afterwards proves that the view cleared.
    fill(framebuffer, 1, 0, 0);
    view.render();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"setup", "render", "finish"}));
    EXPECT_EQ(probe.camera, &camera);
    EXPECT_EQ(probe.matrix, camera.get_view_matrix());
    EXPECT_EQ(probe.tag, Tag());
    EXPECT_EQ(probe.target, &framebuffer);
    // Has to come before read_pixel, which unbinds the framebuffer itself and would hide a view
    // that didn't.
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
    // A wrong ratio to begin with, which set_camera must replace by 8 / 6.
    camera.set_aspect_ratio(2);
    view.set_camera(&camera);
    EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 4.0f / 3);
    Camera follower;
    view.follow_aspect(follower);
    // Spoils the ratio so that the second call has to give it again; following twice is allowed
    // and merely lists the camera twice.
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
    // The window is shared with other tests, so its size goes back to 64 x 64. The views of the
    // test body are already gone, so the viewport is set here by hand.
    void TearDown() override
    {
        resize(64, 64);
        Framebuffer::system().viewport(0, 0, 64, 64);
    }

    void resize(unsigned width, unsigned height)
    {
        // Without a change of size there may be no signal to wait for, and the loop below would
        // run out and fail.
        if (window_.get_width() == width && window_.get_height() == height)
            return;
        bool reported = false;
        sigc::connection connection =
            window_.signal_resize.connect([&](unsigned w, unsigned h) {
                // Stays true once the wanted size was seen, and passes over other sizes reported
                // on the way.
                reported = reported || (w == width && h == height);
            });
        Graphics::WindowOptions options = window_.get_options();
        options.width = width;
        options.height = height;
        window_.reconfigure(options);
        // Handles events until the signal arrives, with a pause of at least 1 ms a round, so it
        // gives up after about five seconds or more.
        for (unsigned i = 0; i < 5000 && !reported; ++i) {
            testing_window_.get_display().tick();
            if (!reported)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The slot refers to local variables and must be gone before this function returns. The
        // assertion comes after it because a failing one returns at once.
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
        // The inner scope ends the view while its cameras live on, for the resize that follows.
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
        // The stored viewport was checked above; this binds the window's framebuffer so that GL's
        // own state can be compared with it too.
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
    // The window is now 100 x 50, a ratio of 2. The old value shows that the destroyed view no
    // longer hears of the resize.
    EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 1280.0f / 720);
    EXPECT_FLOAT_EQ(follower.get_aspect_ratio(), 1280.0f / 720);
}

// Two overlapping squares, red and green, and a blue one out of sight, as instances of three
// objects in a scene that the window view draws with a camera; the picture is read back from
// the window's framebuffer when the frame is finished, before the buffers are swapped.
class SceneInWindow : public WindowViewTest {
protected:
    void SetUp() override
    {
        if (!ARB_shader_objects || !ARB_vertex_shader || !ARB_fragment_shader)
            GTEST_SKIP() << "no shaders";
        // The corners run bottom left, bottom right, top left, top right, so the strip's two
        // triangles fill the square from -1 to 1. All three objects share this mesh and differ
        // only in their technique.
        MeshBuilder builder(square_);
        builder.begin(TRIANGLE_STRIP);
        builder.vertex(-1, -1, 0);
        builder.vertex(1, -1, 0);
        builder.vertex(-1, 1, 0);
        builder.vertex(1, 1, 0);
        builder.end();
        for (const char *color : {"red", "green", "blue"})
            objects_.push_back(std::make_unique<Object>(&square_, &technique(color)));
    }

    // Unbinds the program last drawn with while it still exists; the members are destroyed only
    // after this.
    void TearDown() override
    {
        Program::unbind();
        WindowViewTest::TearDown();
    }

    // Builds a program that paints everything in one colour, and a technique that uses it. Both go
    // into the collection, where the technique's text finds the shader by its name, so the program
    // has to be added first.
    const Technique &technique(const std::string &color)
    {
        const std::string rgb = color == "red"     ? "1.0, 0.0, 0.0"
                                : color == "green" ? "0.0, 1.0, 0.0"
                                                   : "0.0, 0.0, 1.0";
        auto *program = new Program;
        collection_.add(color + ".shader", program);
        program->attach_shader_owned(new VertexShader(Testing::vertex_source(
            "ATTRIBUTE vec4 vertex;\n"
            "uniform mat4 projection_matrix, eye_obj_matrix;\n"
            "void main() { gl_Position = projection_matrix * eye_obj_matrix * vertex; }\n")));
        program->attach_shader_owned(new FragmentShader(
            Testing::fragment_source("void main() { FRAG_COLOR = vec4(" + rgb + ", 1.0); }\n")));
        // An attribute binding takes effect at the next link, so it has to be made before that.
        program->bind_attribute(VERTEX3, "vertex");
        program->link();
        auto *technique = new Technique;
        collection_.add(color + ".tech", technique);
        Testing::load_text(Technique::Loader(*technique, collection_),
                           "pass \"\" { shader \"" + color + ".shader\"; };");
        return *technique;
    }

    // The objects point to the mesh and to techniques in the collection. Declared last, they are
    // destroyed first.
    DataFile::Collection collection_;
    Mesh square_;
    std::vector<std::unique_ptr<Object>> objects_;
};

// Draws a scene and reads back the colours at world points, as the camera puts them on the
// window.
class Snapshot : public Renderable {
public:
    // The scene and the camera are held by reference and must outlive the snapshot; the points are
    // its own.
    Snapshot(Renderable &scene, const Camera &camera, std::vector<LinAl::Vector3> points)
        : scene_(scene)
        , camera_(camera)
        , points_(std::move(points))
    {}

    void setup_frame(Renderer &renderer) override { scene_.setup_frame(renderer); }
    void render(Renderer &renderer, const Tag &tag) const override { scene_.render(renderer, tag); }
    void finish_frame() override
    {
        // The scene finishes first, so that whatever it draws at the end of a frame is in the
        // picture too. The view still has its target bound here, so the pixels come from the frame
        // just drawn.
        scene_.finish_frame();
        glFinish();
        colors.clear();
        for (const LinAl::Vector3 &p : points_) {
            const LinAl::Vector3 ndc = camera_.project(p);
            Pixel pixel{};
            // Maps -1 to 1 onto the 64 pixels of the window, so the centre, 0, falls on pixel 32.
            // The factor has to change with the window size, and points must project inside the
            // window.
            const int x = static_cast<int>((ndc.x() + 1) * 32);
            const int y = static_cast<int>((ndc.y() + 1) * 32);
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
            colors.push_back(pixel[0] > 128   ? 'r'
                             : pixel[1] > 128 ? 'g'
                             : pixel[2] > 128 ? 'b'
                                              : '-');
        }
    }

    // One letter for each point, in the order of the points, from the latest frame; '-' stands for
    // a pixel where no channel exceeds 128.
    std::string colors;

private:
    Renderable &scene_;
    const Camera &camera_;
    std::vector<LinAl::Vector3> points_;
};

TEST_F(SceneInWindow, DrawsItsInstancesInOrder)
{
    using LinAl::Vector3;
    // At z = -5, red covers x from -1.5 to 0.5 and y from -1 to 1, while green covers x from -0.5
    // to 1.5 and, scaled to half its height, y from -0.5 to 0.5. They overlap at (0, 0), but at
    // (0, 0.8) there is only red. Blue stands at z = 5, behind the camera.
    ObjectInstance red(*objects_[0]);
    red.set_matrix(Matrix::translation(Vector3(-0.5f, 0, -5)));
    ObjectInstance green(*objects_[1]);
    green.set_matrix(Matrix::translation(Vector3(0.5f, 0, -5)).scale(Vector3(1, 0.5f, 1)));
    ObjectInstance blue(*objects_[2]);
    blue.set_matrix(Matrix::translation(Vector3(0, 0, 5)));
    // Red and green have the same depth, so the order in the scene decides which one shows where
    // they overlap: the one added later.
    OrderedScene scene;
    scene.add(red);
    scene.add(blue);
    scene.add(green);

    Camera camera;
    camera.set_aspect_ratio(3);
    WindowView view(window_, testing_window_.get_context());
    // Square, as the window.
    view.set_camera(&camera);
    // Left of red, red alone, red under green, green alone, right of green, red above green.
    Snapshot snapshot(scene, camera,
                      {Vector3(-1.8f, 0, -5), Vector3(-1, 0, -5), Vector3(0, 0, -5),
                       Vector3(1.2f, 0, -5), Vector3(1.8f, 0, -5), Vector3(0, 0.8f, -5)});
    view.set_content(&snapshot);
    view.render();
    EXPECT_EQ(snapshot.colors, "-rgg-r");

    // Adding red again moves it to the end, behind green in the order. Only the third point, where
    // both squares lie, changes, from g to r.
    scene.remove(red);
    scene.add(red);
    view.render();
    EXPECT_EQ(snapshot.colors, "-rrg-r");
}

} // namespace
} // namespace Qor::GL
