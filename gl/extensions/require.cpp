/*
 * Testing the extension may run its init, whose exceptions pass through unchanged.
 */
#include "gl/extensions/require.h"

#include "gl/extensions/unsupported_extension.h"

namespace Qor::GL {

Require::Require(const Extension &extension)
{
    if (!extension)
        throw unsupported_extension(extension.get_name());
}

} // namespace Qor::GL
