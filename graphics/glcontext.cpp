/*
 * Builds an OpenGL context through GLX inside a child window of a given Window. The constructor
 * picks a frame-buffer configuration or visual from the options, creates the child, its drawable
 * and the context, and makes the context current. The X and GLX handles live in Private, whose
 * owners also clean up when construction throws halfway. Later calls swap buffers, set the swap
 * interval and follow resizes, all on that same child.
 */
#include "graphics/glcontext.h"

#include "graphics/display.h"
#include "graphics/displayprivate.h"
#include "graphics/unsupported_gl_mode.h"
#include "graphics/window.h"
#include "strings/utils.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glx.h>
#include <GL/glxext.h>

namespace Qor::Graphics {

namespace {

// Not current on this thread any more, then destroyed.
void destroy_context(::Display *connection, GLXContext context)
{
    // GLX puts off destroying a context that is still current, so it is detached first. Only the
    // calling thread's current context is looked at.
    if (glXGetCurrentContext() == context)
        glXMakeCurrent(connection, None, nullptr);
    glXDestroyContext(connection, context);
}

using XFreer = Releaser<XFree>;

} // namespace

// Released in the reverse order: the context first, the colormap last.
struct GLContext::Private {
    ::Display *connection = nullptr;
    // The child window uses this colormap, so it is declared first and freed after the window.
    XResource<Colormap, XFreeColormap> colormap;
    XResource<::Window, XDestroyWindow> child;
    // 0 when made without frame-buffer configurations.
    XResource<GLXWindow, glXDestroyWindow> glx_window;
    XResource<GLXContext, destroy_context> context;

    // The handle that the context was made current with, in either path of create().
    GLXDrawable drawable() const { return glx_window ? glx_window.get() : child.get(); }
};

namespace {

// The set stays empty on GLX 1.0, which has no extension query, and when the query returns null.
// Callers then take each extension as absent.
std::set<std::string> glx_extensions(::Display *connection, int major, int minor)
{
    std::set<std::string> extensions;
    if (major > 1 || (major == 1 && minor >= 1)) {
        if (const char *text = glXQueryExtensionsString(connection, DefaultScreen(connection))) {
            for (const std::string &name : split(text, " \t\r\n"))
                extensions.insert(name);
        }
    }
    return extensions;
}

// A major version of 0 counts as no request, whatever the minor version says.
bool wants_attrib_context(const GLOptions &options)
{
    return options.forward_compatible || options.gl_version_major != 0;
}

// Name and value pairs for glXChooseFBConfig. Sizes of 1 are minimums, so deeper buffers match
// too. With multisample = 4 the list gains GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 4.
std::vector<int> fb_config_attributes(const GLOptions &options)
{
    std::vector<int> list{GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_DEPTH_SIZE, 1};
    if (options.alpha)
        list.insert(list.end(), {GLX_ALPHA_SIZE, 1});
    if (options.stencil)
        list.insert(list.end(), {GLX_STENCIL_SIZE, 1});
    // Written out in both cases: when left out, GLX would accept single- and double-buffered
    // configurations alike.
    list.insert(list.end(), {GLX_DOUBLEBUFFER, options.doublebuffer ? 1 : 0});
    if (options.multisample)
        list.insert(list.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, int(options.multisample)});
    list.push_back(None);
    return list;
}

// The older glXChooseVisual format: GLX_RGBA and GLX_DOUBLEBUFFER are flags that count by their
// presence and take no value, unlike in fb_config_attributes(). A value after them would be read
// as the next attribute name.
std::vector<int> visual_attributes(const GLOptions &options)
{
    std::vector<int> list{GLX_RGBA, GLX_DEPTH_SIZE, 1};
    if (options.alpha)
        list.insert(list.end(), {GLX_ALPHA_SIZE, 1});
    if (options.stencil)
        list.insert(list.end(), {GLX_STENCIL_SIZE, 1});
    if (options.doublebuffer)
        list.push_back(GLX_DOUBLEBUFFER);
    if (options.multisample)
        list.insert(list.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, int(options.multisample)});
    list.push_back(None);
    return list;
}

// A core profile request for 3.2 gives the render type pair, the profile mask pair, major 3, minor
// 2 and the closing None. Without a major version the version pairs are left out, and the driver
// chooses.
std::vector<int> context_attributes(const GLOptions &options)
{
    std::vector<int> list{GLX_RENDER_TYPE, GLX_RGBA_TYPE};
    if (options.forward_compatible)
        list.insert(list.end(), {GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB});
    if (options.core_profile)
        list.insert(list.end(), {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB});
    if (options.gl_version_major != 0)
        list.insert(list.end(), {GLX_CONTEXT_MAJOR_VERSION_ARB, int(options.gl_version_major),
                                 GLX_CONTEXT_MINOR_VERSION_ARB, int(options.gl_version_minor)});
    list.push_back(None);
    return list;
}

} // namespace

GLContext::GLContext(Window &window, const GLOptions &options)
    : display_(window.get_display()), window_(window), priv_(std::make_unique<Private>())
{
    // create() reads the connection from priv_, so it is set first.
    priv_->connection = display_.get_private().get();
    create(options);
    // Connected last, so a throw from create() leaves no slot bound to a half-built object.
    resize_connection_ = window.signal_resize.connect(sigc::mem_fun(*this, &GLContext::window_resized));
}

GLContext::~GLContext()
{
    // The slot uses priv_, so it is cut off before the members are destroyed.
    resize_connection_.disconnect();
}

// Takes the frame-buffer configuration path from GLX 1.3 on, and the visual path before that. Both
// leave a child window and a context in priv_ and share the error check and the binding at the
// end.
void GLContext::create(const GLOptions &options)
{
    ::Display *connection = priv_->connection;
    int error_base = 0;
    int event_base = 0;
    if (!glXQueryExtension(connection, &error_base, &event_base))
        throw std::runtime_error("glX not found");
    int major = 0;
    int minor = 0;
    glXQueryVersion(connection, &major, &minor);
    const std::set<std::string> extensions = glx_extensions(connection, major, minor);
    const int screen = DefaultScreen(connection);

    // The child's visual may differ from its parent's, and X then refuses an inherited colormap.
    // So a colormap is made for this visual first and passed in the window attributes.
    const auto create_child_window = [&](const XVisualInfo &visual) {
        priv_->colormap.reset(
            connection,
            XCreateColormap(connection, RootWindow(connection, screen), visual.visual, AllocNone));
        XSetWindowAttributes attributes{};
        attributes.colormap = priv_->colormap.get();
        priv_->child.reset(connection,
                           XCreateWindow(connection, window_.get_xid(), 0, 0, window_.get_width(),
                                         window_.get_height(), 0, visual.depth, InputOutput,
                                         visual.visual, CWColormap, &attributes));
        XMapWindow(connection, priv_->child.get());
    };

    if (major > 1 || (major == 1 && minor >= 3)) {
        const std::vector<int> attributes = fb_config_attributes(options);
        int count = 0;
        const std::unique_ptr<GLXFBConfig, XFreer> configs(
            glXChooseFBConfig(connection, screen, attributes.data(), &count));
        // No match can show as a null array or as a count of 0.
        if (!configs || count < 1)
            throw unsupported_gl_mode(options);
        // GLX sorts the matches, best first. Only the array is freed by configs; the configuration
        // handle stays usable.
        const GLXFBConfig config = configs.get()[0];
        const std::unique_ptr<XVisualInfo, XFreer> visual(glXGetVisualFromFBConfig(connection, config));
        if (!visual)
            throw unsupported_gl_mode(options);
        create_child_window(*visual);
        priv_->glx_window.reset(connection,
                                glXCreateWindow(connection, config, priv_->child.get(), nullptr));

        if (wants_attrib_context(options)) {
            // The extension names are checked before the lookup because glXGetProcAddressARB may
            // return a non-null pointer for a function that the display does not support.
            if (!extensions.count("GLX_ARB_create_context") ||
                !extensions.count("GLX_ARB_get_proc_address"))
                throw unsupported_gl_mode(options);
            const auto create_context = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
                glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
            if (!create_context)
                throw unsupported_gl_mode(options);
            const std::vector<int> context_list = context_attributes(options);
            priv_->context.reset(
                connection, create_context(connection, config, nullptr, True, context_list.data()));
        } else {
            priv_->context.reset(
                connection, glXCreateNewContext(connection, config, GLX_RGBA_TYPE, nullptr, True));
        }
    } else {
        // This path has no way to pass a version or flags, so such a request is refused, not
        // silently ignored.
        if (wants_attrib_context(options))
            throw unsupported_gl_mode(options);
        std::vector<int> attributes = visual_attributes(options);
        const std::unique_ptr<XVisualInfo, XFreer> visual(
            glXChooseVisual(connection, screen, attributes.data()));
        if (!visual)
            throw unsupported_gl_mode(options);
        priv_->context.reset(connection, glXCreateContext(connection, visual.get(), nullptr, True));
        // Made from the same visual as the context, since glXMakeCurrent needs the two to match.
        create_child_window(*visual);
    }

    // A refused context comes back null or as an X error.
    XSync(connection, False);
    // Turns the std::runtime_error of a pending X error into the exception that callers expect for
    // a refused mode.
    try {
        display_.check_error();
    } catch (const std::runtime_error &) {
        throw unsupported_gl_mode(options);
    }
    // Covers a creation call that returned null without raising an X error.
    if (!priv_->context)
        throw unsupported_gl_mode(options);

    if (priv_->glx_window)
        glXMakeContextCurrent(connection, priv_->glx_window.get(), priv_->glx_window.get(),
                              priv_->context.get());
    else
        glXMakeCurrent(connection, priv_->child.get(), priv_->context.get());
}

void GLContext::swap_buffers()
{
    glXSwapBuffers(priv_->connection, priv_->drawable());
}

void GLContext::set_swap_interval(unsigned interval)
{
    const auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
        glXGetProcAddress(reinterpret_cast<const GLubyte *>("glXSwapIntervalEXT")));
    if (!swap_interval)
        throw std::runtime_error("glXSwapIntervalEXT not found");
    // The interval belongs to the drawable, not to the context. An interval of 0 swaps without
    // waiting for the vertical retrace.
    swap_interval(priv_->connection, priv_->drawable(), int(interval));
}

void GLContext::window_resized(unsigned width, unsigned height)
{
    // Only the X window is resized; a GLX window takes its size from the X window beneath it.
    XMoveResizeWindow(priv_->connection, priv_->child.get(), 0, 0, width, height);
}

} // namespace Qor::Graphics
