#ifndef QOR_GL_RENDER_WINDOWVIEW_H_
#define QOR_GL_RENDER_WINDOWVIEW_H_

#include "gl/render/view.h"

namespace Qor::Graphics {
class GLContext;
class Window;
} // namespace Qor::Graphics

namespace Qor::GL {

// The view of a window: it draws into the window-system framebuffer, follows the window's size
// with the viewport and the cameras' aspect ratio, and shows each frame by swapping the buffers.
// Destroy it before the window and the context.
class WindowView : public View {
public:
    WindowView(Graphics::Window &window, Graphics::GLContext &context);

    // The window's size.
    unsigned get_width() const override;
    unsigned get_height() const override;

    // The viewport becomes the whole window, and the cameras take its aspect ratio. The view
    // calls it when the window reports a new size.
    void window_resized(unsigned width, unsigned height);

    void render() override;

private:
    Graphics::Window &window_;
    Graphics::GLContext &context_;
};

} // namespace Qor::GL

#endif
