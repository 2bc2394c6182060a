#ifndef QOR_GL_TESTING_UNIFORMBUFFERREADBACK_H_
#define QOR_GL_TESTING_UNIFORMBUFFERREADBACK_H_

#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/extension.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL::Testing {

struct IndexedBinding {
    unsigned buffer = 0;
    unsigned offset = 0;
    unsigned size = 0;
};

// What GL has bound to a uniform buffer binding point.
inline IndexedBinding uniform_binding(unsigned index)
{
    GLint buffer = 0;
    GLint64 offset = 0;
    GLint64 size = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, index, &buffer);
    static PFNGLGETINTEGER64I_VPROC get_integer64 = nullptr;
    load_proc(get_integer64, "glGetInteger64i_v");
    get_integer64(GL_UNIFORM_BUFFER_START, index, &offset);
    get_integer64(GL_UNIFORM_BUFFER_SIZE, index, &size);
    return {static_cast<unsigned>(buffer), static_cast<unsigned>(offset),
            static_cast<unsigned>(size)};
}

// The bytes of the range bound to a uniform buffer binding point, read through the copy-read
// target, which the GL classes leave alone.
inline std::vector<std::uint8_t> read_uniform_binding(unsigned index)
{
    const IndexedBinding binding = uniform_binding(index);
    std::vector<std::uint8_t> bytes(binding.size);
    static PFNGLGETBUFFERSUBDATAPROC get_sub_data = nullptr;
    static PFNGLBINDBUFFERPROC bind = nullptr;
    load_proc(get_sub_data, "glGetBufferSubData");
    load_proc(bind, "glBindBuffer");
    bind(GL_COPY_READ_BUFFER, binding.buffer);
    get_sub_data(GL_COPY_READ_BUFFER, binding.offset, binding.size, bytes.data());
    bind(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

template <typename T>
T value_at(const std::vector<std::uint8_t> &bytes, unsigned offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace Qor::GL::Testing

#endif
