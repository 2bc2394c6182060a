#ifndef QOR_GL_ANIMATION_SPLINE_H_
#define QOR_GL_ANIMATION_SPLINE_H_

#include "linal/vector.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Qor::GL {

// A piecewise cubic polynomial of N components in an absolute parameter x: knot 0, then per
// segment its polynomial and its end knot. Knots are expected in non-decreasing order of x.
// Before the first knot the first segment's polynomial extends, after the last the last one's.
template <typename T, unsigned N>
class Spline {
public:
    using Value = LinAl::Vector<T, N>;

    struct Knot {
        T x;
        Value y;
    };

    // a x^3 + b x^2 + c x + d for each component, as {a, b, c, d}.
    struct Polynomial {
        T coefficients[N][4];
    };

    // The counts are 16-bit.
    static constexpr unsigned max_segments = 65535;

    // Without storage: evaluates to zero, and takes no segment.
    Spline() = default;
    explicit Spline(const Knot &first) { start(first, 0); }

    // The copy has room for exactly its segments.
    Spline(const Spline &other) { copy_from(other, other.n_segments_); }
    Spline(Spline &&other) noexcept
        : n_segments_(std::exchange(other.n_segments_, 0))
        , capacity_(std::exchange(other.capacity_, 0))
        , data_(std::move(other.data_))
    {}
    Spline &operator=(Spline other) noexcept
    {
        std::swap(n_segments_, other.n_segments_);
        std::swap(capacity_, other.capacity_);
        std::swap(data_, other.data_);
        return *this;
    }

    // Appends a segment ending at x1, and its end knot: std::logic_error "Spline::add_segment"
    // without a first knot, std::length_error "Spline::add_segment" beyond max_segments.
    void add_segment(const Polynomial &p, T x1)
    {
        if (!data_)
            throw std::logic_error("Spline::add_segment");
        if (n_segments_ == max_segments)
            throw std::length_error("Spline::add_segment");
        if (n_segments_ == capacity_)
            copy_from(*this, capacity_ + 1u);
        T *segment = data_.get() + knot_size + n_segments_ * stride;
        std::copy(&p.coefficients[0][0], &p.coefficients[0][0] + polynomial_size, segment);
        T *end = segment + polynomial_size;
        end[0] = x1;
        const Value y = evaluate_polynomial(segment, x1);
        std::copy(y.data(), y.data() + N, end + 1);
        ++n_segments_;
    }

    Value evaluate(T x) const
    {
        if (n_segments_ == 0)
            return Value();
        return evaluate_polynomial(polynomial(find_segment(x)), x);
    }

    unsigned get_n_segments() const { return n_segments_; }

    // Knots 0 to get_n_segments(), polynomials 0 to get_n_segments() - 1; no bounds check.
    Knot get_knot(unsigned i) const
    {
        const T *k = data_.get() + i * stride;
        Knot knot{k[0], Value()};
        std::copy(k + 1, k + 1 + N, knot.y.data());
        return knot;
    }

    Polynomial get_polynomial(unsigned i) const
    {
        Polynomial p;
        std::copy(polynomial(i), polynomial(i) + polynomial_size, &p.coefficients[0][0]);
        return p;
    }

protected:
    // Storage for the first knot and room for capacity segments; drops what was there.
    void start(const Knot &first, unsigned capacity)
    {
        data_ = std::make_unique<T[]>(knot_size + capacity * stride);
        data_[0] = first.x;
        std::copy(first.y.data(), first.y.data() + N, data_.get() + 1);
        n_segments_ = 0;
        capacity_ = static_cast<std::uint16_t>(capacity);
    }

private:
    static constexpr unsigned knot_size = 1 + N;
    static constexpr unsigned polynomial_size = 4 * N;
    static constexpr unsigned stride = knot_size + polynomial_size;

    const T *polynomial(unsigned segment) const
    {
        return data_.get() + knot_size + segment * stride;
    }

    // The last segment whose start knot lies before x, or the first: a parameter equal to an
    // inner knot stays in the earlier segment.
    unsigned find_segment(T x) const
    {
        unsigned low = 0;
        unsigned high = n_segments_ - 1u;
        while (low < high) {
            const unsigned middle = (low + high + 1) / 2;
            if (x > data_[middle * stride])
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    static Value evaluate_polynomial(const T *p, T x)
    {
        const T x2 = x * x;
        const T x3 = x * x2;
        Value y;
        for (unsigned i = 0; i < N; ++i, p += 4)
            y[i] = p[0] * x3 + (p[1] * x2 + (p[2] * x + p[3]));
        return y;
    }

    // Takes the content of other (which may be this) into storage with room for capacity.
    void copy_from(const Spline &other, unsigned capacity)
    {
        if (!other.data_) {
            data_.reset();
            n_segments_ = capacity_ = 0;
            return;
        }
        const unsigned used = knot_size + other.n_segments_ * stride;
        auto data = std::make_unique<T[]>(knot_size + capacity * stride);
        std::copy(other.data_.get(), other.data_.get() + used, data.get());
        n_segments_ = other.n_segments_;
        capacity_ = static_cast<std::uint16_t>(capacity);
        data_ = std::move(data);
    }

    std::uint16_t n_segments_ = 0;
    std::uint16_t capacity_ = 0;
    std::unique_ptr<T[]> data_;
};

} // namespace Qor::GL

#endif
