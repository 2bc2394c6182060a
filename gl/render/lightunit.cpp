/*
 * Asks GL at the first call, which needs a current context, and repeats that answer afterwards.
 */
#include "gl/render/lightunit.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/utils.h"

namespace Qor::GL {

unsigned LightUnit::get_n_units()
{
    static const unsigned count =
        QOR_legacy_features ? static_cast<unsigned>(get_i(GL_MAX_LIGHTS)) : 0u;
    return count;
}

} // namespace Qor::GL
