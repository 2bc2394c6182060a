#ifndef QOR_GRAPHICS_GLCONTEXT_H_
#define QOR_GRAPHICS_GLCONTEXT_H_

#include "core/noncopyable.h"
#include "graphics/gloptions.h"

#include <memory>

#include <sigc++/connection.h>

namespace Qor::Graphics {

class Display;
class Window;

// An OpenGL context rendering into a child window that fills the Window, current on the thread
// that created it. Destroy it before the Window.
class GLContext : private NonCopyable {
public:
    // Throws std::runtime_error "glX not found" or unsupported_gl_mode.
    GLContext(Window &window, const GLOptions &options);
    ~GLContext();

    void swap_buffers();
    // Throws std::runtime_error "glXSwapIntervalEXT not found".
    void set_swap_interval(unsigned interval);
    // Keeps the child window the size of the Window.
    void window_resized(unsigned width, unsigned height);

private:
    struct Private;

    void create(const GLOptions &options);

    Display &display_;
    Window &window_;
    std::unique_ptr<Private> priv_;
    sigc::connection resize_connection_;
};

} // namespace Qor::Graphics

#endif
