/*
 * Counts the calls to two GL upload functions by swapping their pointers for static functions that
 * add one and pass the call on. A GL entry point carries no user pointer, so the count and the
 * real pointers are static and shared. One counter may live at a time: a second would save
 * count_plain as the real function, which would then call itself.
 */
#ifndef QOR_GL_TESTING_SUBDATACOUNTER_H_
#define QOR_GL_TESTING_SUBDATACOUNTER_H_

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/testing/entrypointswap.h"

namespace Qor::GL::Testing {

// Counts buffer sub-data uploads through either entry point while it lives.
class SubDataCounter {
public:
    SubDataCounter()
        : loaded_(load_entry_points())
        , plain_(glBufferSubData, count_plain)
        , named_(glNamedBufferSubData, count_named)
    {
        calls = 0;
    }

    int get_count() const { return calls; }

private:
    // Both features load their entry points at their first test, which must come before the swap.
    static bool load_entry_points()
    {
        static_cast<void>(static_cast<bool>(ARB_direct_state_access));
        const bool loaded = static_cast<bool>(ARB_vertex_buffer_object);
        real_plain = glBufferSubData;
        real_named = glNamedBufferSubData;
        return loaded;
    }

    static void count_plain(GLenum target, GLintptr offset, GLsizeiptr size, const void *data)
    {
        ++calls;
        real_plain(target, offset, size, data);
    }
    static void count_named(GLuint buffer, GLintptr offset, GLsizeiptr size, const void *data)
    {
        ++calls;
        real_named(buffer, offset, size, data);
    }

    static inline int calls = 0;
    static inline PFNGLBUFFERSUBDATAPROC real_plain = nullptr;
    static inline PFNGLNAMEDBUFFERSUBDATAPROC real_named = nullptr;

    // Declared before the swaps because members initialise in declaration order: the real pointers
    // must be saved first.
    bool loaded_;
    EntryPointSwap<PFNGLBUFFERSUBDATAPROC> plain_;
    EntryPointSwap<PFNGLNAMEDBUFFERSUBDATAPROC> named_;
};

} // namespace Qor::GL::Testing

#endif
