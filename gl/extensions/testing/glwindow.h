#ifndef QOR_GL_EXTENSIONS_TESTING_GLWINDOW_H_
#define QOR_GL_EXTENSIONS_TESTING_GLWINDOW_H_

#include "core/noncopyable.h"

#include <memory>

namespace Qor::Graphics {
class Display;
class GLContext;
class Window;
} // namespace Qor::Graphics

namespace Qor::GL::Testing {

// A small window on the display of $DISPLAY with a GL context current, of the profile that
// QOR_TEST_GL_PROFILE asks for (see glenvironment.h): what GL tests and GL fuzz targets run in.
class GLWindow : private NonCopyable {
public:
    GLWindow();
    ~GLWindow();

    // The one that the running tests draw in, for tests of what works with a window; throws
    // std::logic_error when there is none.
    static GLWindow &get_current();
    Graphics::Display &get_display() const { return *display_; }
    Graphics::Window &get_window() const { return *window_; }
    Graphics::GLContext &get_context() const { return *context_; }

private:
    std::unique_ptr<Graphics::Display> display_;
    std::unique_ptr<Graphics::Window> window_;
    std::unique_ptr<Graphics::GLContext> context_;
};

} // namespace Qor::GL::Testing

#endif
