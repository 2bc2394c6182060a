/*
 * Keeps a view's viewport and aspect ratio equal to the window's size, through one handler used at
 * construction and on resize, and swaps the buffers once a frame is drawn.
 */
#include "gl/render/windowview.h"

#include "gl/framebuffer.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"

namespace Qor::GL {

WindowView::WindowView(Graphics::Window &window, Graphics::GLContext &context)
    : View(Framebuffer::system())
    , window_(window)
    , context_(context)
{
    window.signal_resize.connect(sigc::mem_fun(*this, &WindowView::window_resized));
    // Connecting does not call the handler, so the starting size is applied here.
    window_resized(window.get_width(), window.get_height());
}

unsigned WindowView::get_width() const
{
    return window_.get_width();
}

unsigned WindowView::get_height() const
{
    return window_.get_height();
}

void WindowView::window_resized(unsigned width, unsigned height)
{
    get_target().viewport(0, 0, width, height);
    update_aspect(width, height);
}

void WindowView::render()
{
    View::render();
    context_.swap_buffers();
}

} // namespace Qor::GL
