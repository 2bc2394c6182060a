#include "gl/extensions/testing/glwindow.h"

#include "gl/extensions/testing/glenvironment.h"
#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"

#include <stdexcept>
#include <string_view>

#include <dlfcn.h>
#include <link.h>

namespace Qor::GL::Testing {

namespace {

GLWindow *current = nullptr;

} // namespace

void keep_driver_loaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *) -> int {
            const std::string_view name = info->dlpi_name;
            if (name.find("_dri.so") != std::string_view::npos ||
                name.find("libGLX_mesa.so") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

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
    keep_driver_loaded();
    current = this;
}

GLWindow::~GLWindow()
{
    if (current == this)
        current = nullptr;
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
