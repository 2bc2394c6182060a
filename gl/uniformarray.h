#ifndef QOR_GL_UNIFORMARRAY_H_
#define QOR_GL_UNIFORMARRAY_H_

#include "gl/uniform.h"

#include <algorithm>
#include <memory>

namespace Qor::GL {

// count values of the element class T (a UniformScalar, UniformVector or UniformMatrix).
template <typename T>
class UniformArray : public Uniform {
public:
    using BaseType = typename T::BaseType;

    // Copies count x T::element_size values.
    UniformArray(unsigned count, const BaseType *values)
        : values_(new BaseType[std::size_t(count) * T::element_size])
        , count_(count)
    {
        std::copy(values, values + std::size_t(count) * T::element_size, values_.get());
    }

    void apply(int location) const override { T::upload(location, count_, values_.get()); }
    // Element i at i x the member's array stride; elements beyond its declared size are left out.
    void store(const Program::UniformInfo &info, void *buffer) const override
    {
        const unsigned n = stored_count(info);
        for (unsigned i = 0; i < n; ++i)
            T::store(info, static_cast<char *>(buffer) + i * info.array_stride,
                     values_.get() + i * T::element_size);
    }
    UniformArray *clone() const override { return new UniformArray(count_, values_.get()); }
    unsigned get_store_size(const Program::UniformInfo &info) const override
    {
        const unsigned n = stored_count(info);
        return n ? (n - 1) * info.array_stride + T::store_size(info) : 0;
    }

    unsigned size() const { return count_; }
    const BaseType *get_values() const { return values_.get(); }

private:
    unsigned stored_count(const Program::UniformInfo &info) const
    {
        return std::min(count_, std::max(info.array_size, 1u));
    }

    std::unique_ptr<BaseType[]> values_;
    unsigned count_;
};

} // namespace Qor::GL

#endif
