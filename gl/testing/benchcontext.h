// A window with a core GL 3.3 context, for benchmarks, which run without the GL test main.
#ifndef QOR_GL_TESTING_BENCHCONTEXT_H_
#define QOR_GL_TESTING_BENCHCONTEXT_H_

#include "gl/extensions/extension.h"
#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"

#include <exception>
#include <initializer_list>

namespace Qor::GL::Testing {

class BenchContext {
public:
    // Testing each feature loads its entry points.
    BenchContext(unsigned width, unsigned height, std::initializer_list<const Extension *> features)
        : window_(display_, width, height, false)
        , context_(window_, core_options())
    {
        for (const Extension *feature : features)
            static_cast<void>(static_cast<bool>(*feature));
    }

    // One small context for the whole run, made current on first use; false when there is no
    // display with GLX.
    static bool have_shared()
    {
        try {
            static BenchContext shared(64, 64, {});
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

private:
    static Graphics::GLOptions core_options()
    {
        Graphics::GLOptions options;
        options.core_profile = true;
        options.gl_version_major = 3;
        options.gl_version_minor = 3;
        return options;
    }

    Graphics::Display display_;
    Graphics::Window window_;
    Graphics::GLContext context_;
};

} // namespace Qor::GL::Testing

#endif
