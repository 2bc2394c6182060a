/*
 * Finds out what the current GL context supports and answers the init functions of the features.
 * The first test of a feature runs its init, which can ask two name sets kept here, the disabled
 * names and the driver's extensions. Each set is built at its first use and then kept for the rest
 * of the process, so a context must be current by then and a later context gets the same answers.
 */
#include "gl/extensions/extension.h"

#include "gl/extensions/detection.h"
#include "gl/extensions/version.h"
#include "strings/utils.h"

#include <cstdlib>
#include <set>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

namespace Qor::GL {

namespace {

struct NameSet {
    std::set<std::string> names;
    // Set last by the builders, so that a throw while building makes the next call start over.
    bool built = false;
};

const char *gl_string(GLenum name)
{
    return reinterpret_cast<const char *>(glGetString(name));
}

const std::set<std::string> &disabled_names()
{
    static NameSet disabled;
    if (!disabled.built) {
        const char *list = std::getenv("QORGL_DISABLE_EXTENSIONS");
        disabled.names = split_names(list ? list : "");
        if (const char *renderer = gl_string(GL_RENDERER))
            apply_renderer_rule(disabled.names, renderer, get_gl_version);
        disabled.built = true;
    }
    return disabled.names;
}

// A context of 3.0 or later may refuse the single GL_EXTENSIONS string, so the names are fetched
// one by one.
std::set<std::string> indexed_extensions()
{
    std::set<std::string> names;
    PFNGLGETSTRINGIPROC get_stringi = nullptr;
    load_proc(get_stringi, "glGetStringi");
    if (!get_stringi)
        return names;
    // Stays 0 if the query fails, which gives an empty set.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (const GLubyte *name = get_stringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
            names.insert(reinterpret_cast<const char *>(name));
    return names;
}

const std::set<std::string> &driver_extensions()
{
    static NameSet extensions;
    if (!extensions.built) {
        if (get_gl_version() >= Version(3, 0))
            extensions.names = indexed_extensions();
        else if (const char *list = gl_string(GL_EXTENSIONS))
            extensions.names = split_names(list);
        extensions.built = true;
    }
    return extensions.names;
}

} // namespace

Extension::SupportLevel Extension::get_support_level() const
{
    // The conversion to bool runs the test if none has been done, so level_ is decided before it
    // is returned.
    static_cast<void>(static_cast<bool>(*this));
    return level_;
}

bool Extension::test() const
{
    level_ = init_(); // a throw leaves the feature untested
    done_ = true;
    return level_ > UNSUPPORTED;
}

std::set<std::string> split_names(const std::string &list)
{
    const std::vector<std::string> pieces = split(list, " \t\r\n");
    return {pieces.begin(), pieces.end()};
}

// On a Radeon, version 1.5 adds three names and version 2.0 only the first two.
void apply_renderer_rule(std::set<std::string> &disabled, const std::string &renderer,
                         const Version &(*gl_version)())
{
    if (renderer.find("Radeon") == std::string::npos && renderer.find("AMD") == std::string::npos)
        return;
    disabled.insert("GL_NV_primitive_restart");
    disabled.insert("GL_QOR_primitive_restart");
    if (!(gl_version() >= Version(2, 0)))
        disabled.insert("GL_ARB_uniform_buffer_object");
}

bool is_disabled(const std::string &name)
{
    return disabled_names().contains(name);
}

bool is_supported(const std::string &name)
{
    return !is_disabled(name) && driver_extensions().contains(name);
}

ProcAddress get_proc_address(const std::string &name)
{
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name.c_str()));
}

} // namespace Qor::GL
