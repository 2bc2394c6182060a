/*
 * Holds one int or float as a uniform value, which apply() sends to a location of the program in
 * use and store() writes into a memory buffer. Both pass the member's address to static functions
 * that take a pointer and need no object.
 */
#ifndef QOR_GL_UNIFORMSCALAR_H_
#define QOR_GL_UNIFORMSCALAR_H_

#include "gl/uniform.h"

#include <cstring>

namespace Qor::GL {

// T is int or float.
template <typename T>
class UniformScalar : public Uniform {
public:
    using BaseType = T;
    static constexpr unsigned element_size = 1;

    explicit UniformScalar(T value)
        : value_(value)
    {
    }

    void apply(int location) const override { upload(location, 1, &value_); }
    void store(const Program::UniformInfo &info, void *buffer) const override
    {
        store(info, buffer, &value_);
    }
    UniformScalar *clone() const override { return new UniformScalar(value_); }
    unsigned get_store_size(const Program::UniformInfo &info) const override
    {
        return store_size(info);
    }

    T get_value() const { return value_; }

    // For single values and arrays alike.
    static void upload(int location, unsigned count, const T *values);
    static void store(const Program::UniformInfo &, void *buffer, const T *value)
    {
        std::memcpy(buffer, value, sizeof(T));
    }
    static unsigned store_size(const Program::UniformInfo &) { return sizeof(T); }

private:
    T value_;
};

// These declarations keep including files from instantiating the primary upload(), which has no
// body; they link to the specializations instead.
template <>
void UniformScalar<int>::upload(int location, unsigned count, const int *values);
template <>
void UniformScalar<float>::upload(int location, unsigned count, const float *values);

} // namespace Qor::GL

#endif
