#ifndef QOR_GL_EXTENSIONS_VERSION_H_
#define QOR_GL_EXTENSIONS_VERSION_H_

#include "gl/extensions/graphicsapi.h"

#include <cstdint>
#include <string>

namespace Qor::GL {

// A GL or GLSL version; 0.0 stands for none.
struct Version {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;

    Version() = default;
    Version(unsigned major_, unsigned minor_);
    // Reads "major.minor[.more...]"; throws lexical_error for a text that is not of that form.
    explicit Version(const std::string &text);

    bool operator>=(const Version &other) const;
};

// The versions of the current context, detected at the first call and lowered by
// QORGL_FORCE_VERSION and QORGL_FORCE_GLSL_VERSION. Throw std::runtime_error without a context.
const Version &get_gl_version();
const Version &get_glsl_version();
GraphicsApi get_backend_api();
bool is_compatibility_profile();
// Whether the context offers a core feature of version `required`, which core profiles dropped at
// `removed` (0.0: never dropped).
bool check_version(const Version &required, const Version &removed);

} // namespace Qor::GL

#endif
