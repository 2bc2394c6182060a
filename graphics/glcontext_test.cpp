// Xlib's macros (None, Bool) clash with GoogleTest's names: GoogleTest comes first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/glcontext.h"

#include "graphics/display.h"
#include "graphics/displayprivate.h"
#include "graphics/eventprivate.h"
#include "graphics/unsupported_gl_mode.h"
#include "graphics/window.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xutil.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

namespace Qor::Graphics {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

// glGetString returns null when no context is current, and a std::string must not be built from
// null.
std::string gl_version()
{
    const GLubyte *version = glGetString(GL_VERSION);
    return version ? reinterpret_cast<const char *>(version) : "";
}

// Gives each test its own connection and window. The display is declared before the window, so it
// is destroyed after it; a GLContext local to a test body goes before both.
class GLContextTest : public testing::Test {
protected:
    ::Display *connection() { return display.get_private().get(); }

    std::vector<::Window> children()
    {
        XSync(connection(), False);
        ::Window root, parent, *list = nullptr;
        unsigned count = 0;
        XQueryTree(connection(), window.get_xid(), &root, &parent, &list, &count);
        // Without children the count is 0 and the result is empty.
        std::vector<::Window> result(list, list + count);
        XFree(list);
        return result;
    }

    // The window that the context draws into.
    ::Window child()
    {
        const std::vector<::Window> list = children();
        // None unless there is exactly one child, so a leftover second window does not pass for
        // the context's own.
        return list.size() == 1 ? list[0] : None;
    }

    XWindowAttributes child_attributes()
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(connection(), child(), &attributes);
        return attributes;
    }

    unsigned long child_pixel(int x, int y)
    {
        // A failed XGetImage leaves this value, which no masked 24-bit pixel can equal.
        unsigned long pixel = ~0ul;
        if (XImage *image = XGetImage(connection(), child(), x, y, 1, 1, AllPlanes, ZPixmap)) {
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
        }
        return pixel;
    }

    Display display;
    Window window{display, WindowOptions()};
};

TEST(UnsupportedGLMode, Message)
{
    GLOptions options;
    options.core_profile = true;
    options.gl_version_major = 3;
    options.gl_version_minor = 2;
    EXPECT_STREQ(unsupported_gl_mode(options).what(),
                 "{ .alpha=false, .stencil=false, .doublebuffer=true, .multisample=0, "
                 ".forward_compatible=false, .core_profile=true, .gl_version=3.2 }");
}

TEST_F(GLContextTest, DefaultOptionsGiveACompatibilityContext)
{
    GLContext context(window, GLOptions());
    EXPECT_THAT(gl_version(), testing::Not(HasSubstr("Core")));
    // All bits are set in -1, so a query that writes nothing fails the check below.
    GLint profile = -1;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);

    // The child is created with the size of the Window, here from default WindowOptions.
    const XWindowAttributes child = child_attributes();
    EXPECT_EQ(child.width, 640);
    EXPECT_EQ(child.height, 480);
}

TEST_F(GLContextTest, DestructionReleasesTheChildAndTheContext)
{
    {
        GLContext context(window, GLOptions());
        ASSERT_NE(glXGetCurrentContext(), nullptr);
        ASSERT_EQ(children().size(), 1u);
    }
    // The inner scope has run the destructor, while the window and its connection are still there
    // to be asked.
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_NO_THROW(display.tick());
}

TEST_F(GLContextTest, CoreProfile)
{
    GLOptions options;
    options.core_profile = true;
    options.gl_version_major = 3;
    options.gl_version_minor = 2;
    GLContext context(window, options);
    EXPECT_THAT(gl_version(), HasSubstr("Core Profile"));
    // Starts at 0 here, the reverse of the compatibility test: a query that writes nothing leaves
    // the core bit unset and fails.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    // A driver may answer a request for 3.2 with a later compatible version, so only a lower bound
    // is checked.
    EXPECT_GE(major, 3);
}

// The two requests fail at different stages. With GLX 1.3 or later, 1024 samples find no
// frame-buffer configuration, before any window exists. Version 9.9 gets past that choice and is
// refused at context creation, when the child window must be cleaned up again.
TEST_F(GLContextTest, RefusedRequests)
{
    GLOptions too_new;
    too_new.gl_version_major = 9;
    too_new.gl_version_minor = 9;
    GLOptions too_many_samples;
    too_many_samples.multisample = 1024;
    for (const GLOptions &options : {too_new, too_many_samples}) {
        try {
            GLContext context(window, options);
            FAIL() << gl_version();
        } catch (const unsupported_gl_mode &e) {
            // The exception must describe the refused options, whichever stage threw it.
            EXPECT_STREQ(e.what(), unsupported_gl_mode(options).what());
        }
        EXPECT_NO_THROW(display.tick());
        EXPECT_TRUE(children().empty());
        EXPECT_EQ(glXGetCurrentContext(), nullptr);
    }
    EXPECT_THAT(unsupported_gl_mode(too_new).what(), EndsWith(".gl_version=9.9 }"));
    GLContext context(window, GLOptions()); // nothing left behind in the way
}

TEST_F(GLContextTest, ClearColourReadBackAfterASwap)
{
    // X can read back the pixels of a window only while it is viewable, and the child is viewable
    // only when its parent is mapped.
    window.show();
    GLContext context(window, GLOptions());
    context.set_swap_interval(0);
    context.set_swap_interval(1);

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    context.swap_buffers();
    // Red has been swapped to the front, and green now goes to the back buffer without a swap.
    // glReadPixels reads the back buffer and must see green, while the screen must show red.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Start values that differ from the expected colour, so a read that writes nothing is noticed.
    unsigned char pixel[4] = {1, 2, 3, 4};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    // The swapped frame reaches the screen, on a busy X server after a while.
    glFinish();
    unsigned long shown = child_pixel(10, 10);
    // Polls up to 1000 times with 10 ms between, about 10 seconds at most, and stops as soon as
    // red appears.
    for (int i = 0; i < 1000 && shown != 0xFF0000u; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shown = child_pixel(10, 10);
    }
    EXPECT_EQ(shown, 0xFF0000u);
}

TEST_F(GLContextTest, ChildFollowsTheWindowSize)
{
    GLContext context(window, GLOptions());
    WindowOptions options = window.get_options();
    options.width = 320;
    options.height = 200;
    window.reconfigure(options);
    // Waits until the server has handled the resize, so that its event can be picked up by the
    // tick() that follows. That event leads through signal_resize to GLContext::window_resized().
    XSync(connection(), False);
    display.tick(); // the ConfigureNotify of the new size
    const XWindowAttributes child = child_attributes();
    EXPECT_EQ(child.width, 320);
    EXPECT_EQ(child.height, 200);
    EXPECT_EQ(child.x, 0);
}

} // namespace
} // namespace Qor::Graphics
