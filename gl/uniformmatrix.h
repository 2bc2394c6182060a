#ifndef QOR_GL_UNIFORMMATRIX_H_
#define QOR_GL_UNIFORMMATRIX_H_

#include "gl/uniform.h"

#include <algorithm>
#include <cstring>

namespace Qor::GL {

// R rows by C columns of T, column by column; float with 2x2, 3x3 and 4x4 are uploadable.
template <typename T, unsigned R, unsigned C>
class UniformMatrix : public Uniform {
public:
    using BaseType = T;
    static constexpr unsigned element_size = R * C;

    // Copies R x C values, column-major.
    explicit UniformMatrix(const T *values) { std::copy(values, values + R * C, value_); }

    void apply(int location) const override { upload(location, 1, value_); }
    void store(const Program::UniformInfo &info, void *buffer) const override
    {
        store(info, buffer, value_);
    }
    UniformMatrix *clone() const override { return new UniformMatrix(value_); }
    unsigned get_store_size(const Program::UniformInfo &info) const override
    {
        return store_size(info);
    }

    const T *get_value() const { return value_; }

    // Never transposed.
    static void upload(int location, unsigned count, const T *values);
    // Column c goes to c x the member's matrix stride.
    static void store(const Program::UniformInfo &info, void *buffer, const T *value)
    {
        for (unsigned c = 0; c < C; ++c)
            std::memcpy(static_cast<char *>(buffer) + c * info.matrix_stride, value + c * R,
                        R * sizeof(T));
    }
    static unsigned store_size(const Program::UniformInfo &info)
    {
        return (C - 1) * info.matrix_stride + R * sizeof(T);
    }

private:
    T value_[R * C];
};

template <>
void UniformMatrix<float, 2, 2>::upload(int location, unsigned count, const float *values);
template <>
void UniformMatrix<float, 3, 3>::upload(int location, unsigned count, const float *values);
template <>
void UniformMatrix<float, 4, 4>::upload(int location, unsigned count, const float *values);

} // namespace Qor::GL

#endif
