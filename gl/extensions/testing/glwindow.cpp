/*
 * Builds display, window and context in that order, each on top of the one before, and keeps track
 * of the window that tests can fetch.
 */
#include "gl/extensions/testing/glwindow.h"

#include "gl/extensions/testing/glenvironment.h"
#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"

#include <stdexcept>

namespace Qor::GL::Testing {

namespace {

// Does not own the window; the latest one constructed wins.
GLWindow *current = nullptr;

} // namespace

GLWindow::GLWindow()
{
    Graphics::GLOptions options;
    if (is_core_context_requested()) {
        // A core profile needs a version to ask for; the driver gives its newest.
        options.core_profile = true;
        options.gl_version_major = 3;
        options.gl_version_minor = 2;
    }
    display_ = std::make_unique<Graphics::Display>();
    window_ = std::make_unique<Graphics::Window>(*display_, 64, 64, false);
    context_ = std::make_unique<Graphics::GLContext>(*window_, options);
    // Set last, so a constructor that throws leaves no pointer to a half-built window.
    current = this;
}

GLWindow::~GLWindow()
{
    // A newer window may have taken over, and its registration must survive.
    if (current == this)
        current = nullptr;
    // Released in reverse order, as the context depends on the window and the window on the
    // display.
    context_.reset();
    window_.reset();
    display_.reset();
}

GLWindow &GLWindow::get_current()
{
    if (!current)
        throw std::logic_error("no GL test window");
    return *current;
}

} // namespace Qor::GL::Testing
