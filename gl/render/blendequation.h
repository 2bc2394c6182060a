#ifndef QOR_GL_RENDER_BLENDEQUATION_H_
#define QOR_GL_RENDER_BLENDEQUATION_H_

namespace Qor::GL {

// The blend equations, held as their GL values.
enum BlendEquation {
    FUNC_ADD = 0x8006,
    MIN = 0x8007,
    MAX = 0x8008,
    FUNC_SUBTRACT = 0x800A,
    FUNC_REVERSE_SUBTRACT = 0x800B,
};

} // namespace Qor::GL

#endif
