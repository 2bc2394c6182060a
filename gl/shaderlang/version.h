#ifndef QOR_GL_SHADERLANG_VERSION_H_
#define QOR_GL_SHADERLANG_VERSION_H_

#include <cstdint>

namespace Qor::GL {

// A major.minor version pair; 0.0 means none.
// Stand-in until the GL foundation library provides its own Version; only what the shader syntax
// tree stores is here.
class Version {
public:
    Version() = default;
    Version(unsigned major_number, unsigned minor_number)
        : major(static_cast<std::uint16_t>(major_number))
        , minor(static_cast<std::uint16_t>(minor_number))
    {}

    bool operator>=(const Version &other) const
    {
        return major > other.major || (major == other.major && minor >= other.minor);
    }

    std::uint16_t major = 0;
    std::uint16_t minor = 0;
};

} // namespace Qor::GL

#endif
