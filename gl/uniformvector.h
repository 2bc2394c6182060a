/*
 * Holds a vector of 2 to 4 ints or floats as a uniform, sent to GL by apply() or written to a
 * memory buffer by store(). The virtual methods hand the stored components to static functions
 * that can also be called without an object.
 */
#ifndef QOR_GL_UNIFORMVECTOR_H_
#define QOR_GL_UNIFORMVECTOR_H_

#include "gl/uniform.h"

#include <algorithm>
#include <cstring>

namespace Qor::GL {

// T is int or float, N 2 to 4.
template <typename T, unsigned N>
class UniformVector : public Uniform {
public:
    using BaseType = T;
    static constexpr unsigned element_size = N;

    // Copies N values.
    explicit UniformVector(const T *values) { std::copy(values, values + N, value_); }

    // Beside the upload functions, for the call to them to be inlined.
    void apply(int location) const override;
    void store(const Program::UniformInfo &info, void *buffer) const override
    {
        store(info, buffer, value_);
    }
    // The constructor copies the components, so the clone shares no storage with this object. It
    // comes from new and belongs to the caller.
    UniformVector *clone() const override { return new UniformVector(value_); }
    unsigned get_store_size(const Program::UniformInfo &info) const override
    {
        return store_size(info);
    }

    const T *get_value() const { return value_; }

    static void upload(int location, unsigned count, const T *values);
    // Writes the components alone and no padding: a float vector with N = 3 fills 12 bytes, and
    // whatever follows them in the buffer stays as it was.
    static void store(const Program::UniformInfo &, void *buffer, const T *value)
    {
        std::memcpy(buffer, value, N * sizeof(T));
    }
    static unsigned store_size(const Program::UniformInfo &) { return N * sizeof(T); }

private:
    T value_[N];
};

template <>
void UniformVector<int, 2>::upload(int location, unsigned count, const int *values);
template <>
void UniformVector<float, 2>::upload(int location, unsigned count, const float *values);
template <>
void UniformVector<int, 3>::upload(int location, unsigned count, const int *values);
template <>
void UniformVector<float, 3>::upload(int location, unsigned count, const float *values);
template <>
void UniformVector<int, 4>::upload(int location, unsigned count, const int *values);
template <>
void UniformVector<float, 4>::upload(int location, unsigned count, const float *values);

} // namespace Qor::GL

#endif
