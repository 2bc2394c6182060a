#ifndef QOR_GL_RENDER_EMPTY_TECHNIQUE_H_
#define QOR_GL_RENDER_EMPTY_TECHNIQUE_H_

#include <stdexcept>

namespace Qor::GL {

// Technique data that defines no pass, such as an empty or truncated file: nothing could be
// drawn with it.
class empty_technique : public std::runtime_error {
public:
    empty_technique()
        : std::runtime_error("no pass")
    {}
};

} // namespace Qor::GL

#endif
