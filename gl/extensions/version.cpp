/*
 * Turns the version strings that a GL driver reports into comparable pairs of numbers, and decides
 * from them whether a core feature is available. Detection strips a known prefix, cuts at the
 * first blank, parses the rest and lets an environment variable lower the result. The GL version,
 * GLSL version and profile each sit in a function-local static, so the first successful call fixes
 * them for the process.
 */
#include "gl/extensions/version.h"

#include "gl/extensions/detection.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/utils.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

namespace {

std::uint16_t version_part(const std::string &piece, const std::string &text)
{
    const auto value = lexical_cast<unsigned>(piece);
    // 65536 would wrap to 0 in the 16-bit field, so it is refused first.
    if (value > std::numeric_limits<std::uint16_t>::max())
        throw lexical_error(format("conversion of '%s' to Version", text));
    return static_cast<std::uint16_t>(value);
}

Version detect_version(GLenum name, const std::string &prefix, const char *missing,
                       const char *force_variable)
{
    const GLubyte *text = glGetString(name);
    if (!text)
        throw std::runtime_error(missing);
    Version version = parse_driver_version(reinterpret_cast<const char *>(text), prefix);
    // Forcing only lowers: with 4.6 detected, 3.3 gives 3.3 and 4.7 leaves 4.6. A malformed value
    // throws lexical_error.
    if (const char *forced_text = std::getenv(force_variable)) {
        const Version forced(forced_text);
        if (!(forced >= version))
            version = forced;
    }
    return version;
}

bool detect_compatibility_profile()
{
    if (!(get_gl_version() >= Version(3, 0)))
        return true;
    // A failing query leaves the value alone, which then reads as compatibility.
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return mask != GL_CONTEXT_CORE_PROFILE_BIT;
}

} // namespace

Version::Version(unsigned major_, unsigned minor_)
    : major(static_cast<std::uint16_t>(major_))
    , minor(static_cast<std::uint16_t>(minor_))
{
}

Version::Version(const std::string &text)
{
    // Pieces past the second are ignored: "4.6.0" reads as 4.6.
    const std::vector<std::string> pieces = split(text, '.');
    // A lone number has no minor part to read.
    if (pieces.size() < 2)
        throw lexical_error(format("conversion of '%s' to Version", text));
    major = version_part(pieces[0], text);
    minor = version_part(pieces[1], text);
}

bool Version::operator>=(const Version &other) const
{
    return major > other.major || (major == other.major && minor >= other.minor);
}

Version parse_driver_version(const std::string &text, const std::string &prefix)
{
    std::string version = text;
    if (version.starts_with(prefix))
        version.erase(0, prefix.size());
    return Version(version.substr(0, version.find(' ')));
}

const Version &get_gl_version()
{
    // If detection throws, the static stays unset and the next call tries again.
    static const Version version = detect_version(GL_VERSION, "OpenGL ES ",
                                                  "OpenGL version not available",
                                                  "QORGL_FORCE_VERSION");
    return version;
}

const Version &get_glsl_version()
{
    static const Version version = detect_version(GL_SHADING_LANGUAGE_VERSION,
                                                  "OpenGL ES GLSL ES ",
                                                  "GLSL version not available",
                                                  "QORGL_FORCE_GLSL_VERSION");
    return version;
}

GraphicsApi get_backend_api()
{
    return OPENGL;
}

bool is_compatibility_profile()
{
    static const bool compatibility = detect_compatibility_profile();
    return compatibility;
}

bool check_version(const Version &required, const Version &removed)
{
    // For a feature removed at 3.1, a 4.6 core context stops here, while a 4.6 compatibility
    // context goes on to the check against required.
    if ((removed.major || removed.minor) && get_gl_version() >= removed &&
        !is_compatibility_profile())
        return false;
    return get_gl_version() >= required;
}

} // namespace Qor::GL
