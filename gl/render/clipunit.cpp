/*
 * Asks GL for the number of clip planes and keeps the answer, testing for the extension before the
 * query.
 */
#include "gl/render/clipunit.h"

#include "gl/extensions/qor_clipping.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"

#include <GL/gl.h>

namespace Qor::GL {

unsigned ClipUnit::get_n_units()
{
    static Require clipping(QOR_clipping);
    static const unsigned count = static_cast<unsigned>(get_i(GL_MAX_CLIP_PLANES));
    return count;
}

} // namespace Qor::GL
