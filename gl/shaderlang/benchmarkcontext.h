#ifndef QOR_GL_SHADERLANG_BENCHMARKCONTEXT_H_
#define QOR_GL_SHADERLANG_BENCHMARKCONTEXT_H_

#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"

#include <exception>
#include <memory>

namespace Qor::GL::Testing {

// One GL context (3.2 core) for the whole benchmark run, made current on first use; false when
// there is no display with GLX.
inline bool have_benchmark_context()
{
    struct Context {
        Context()
        {
            Graphics::GLOptions options;
            options.core_profile = true;
            options.gl_version_major = 3;
            options.gl_version_minor = 2;
            display = std::make_unique<Graphics::Display>();
            window = std::make_unique<Graphics::Window>(*display, 64, 64, false);
            context = std::make_unique<Graphics::GLContext>(*window, options);
        }
        std::unique_ptr<Graphics::Display> display;
        std::unique_ptr<Graphics::Window> window;
        std::unique_ptr<Graphics::GLContext> context;
    };
    try {
        static Context context;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace Qor::GL::Testing

#endif
