#ifndef QOR_GL_EXTENSIONS_REQUIRE_H_
#define QOR_GL_EXTENSIONS_REQUIRE_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

// Throws unsupported_extension when the feature is missing. Held as a function-local static, it
// tests once per use site until the test succeeds.
class Require {
public:
    explicit Require(const Extension &extension);
};

} // namespace Qor::GL

#endif
