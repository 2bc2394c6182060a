#ifndef QOR_GL_ANIMATION_BEZIERSPLINE_H_
#define QOR_GL_ANIMATION_BEZIERSPLINE_H_

#include "gl/animation/spline.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace Qor::GL {

// A spline through cubic Bezier pieces: control points P0 ... P3k, where each piece runs from
// P(3i) to P(3i+3) with the values of P(3i+1) and P(3i+2) as inner controls (their parameters
// are not used). A piece of zero length is a step: it holds its end value.
template <typename T, unsigned N>
class BezierSpline : public Spline<T, N> {
public:
    using typename Spline<T, N>::Knot;
    using typename Spline<T, N>::Polynomial;
    using typename Spline<T, N>::Value;

    // std::invalid_argument "BezierSpline::BezierSpline" unless the count is 3k + 1, and
    // std::length_error for more pieces than a spline holds. No points make an empty spline.
    explicit BezierSpline(const std::vector<Knot> &points)
    {
        if (points.empty())
            return;
        if (points.size() % 3 != 1)
            throw std::invalid_argument("BezierSpline::BezierSpline");
        const std::size_t pieces = points.size() / 3;
        if (pieces > Spline<T, N>::max_segments)
            throw std::length_error("BezierSpline::BezierSpline");
        this->start(points[0], static_cast<unsigned>(pieces));
        for (std::size_t i = 0; i + 3 < points.size(); i += 3)
            this->add_segment(piece(&points[i]), points[i + 3].x);
    }

private:
    // The Bezier polynomial in u = s x + o, expanded into powers of x.
    static Polynomial piece(const Knot *p)
    {
        Polynomial result{};
        const T s = T(1) / (p[3].x - p[0].x);
        // Also a piece too short for its cube of s.
        const bool step = !std::isfinite(s * s * s);
        const T o = -p[0].x * s;
        for (unsigned i = 0; i < N; ++i) {
            T *out = result.coefficients[i];
            const T y0 = p[0].y[i], y1 = p[1].y[i], y2 = p[2].y[i], y3 = p[3].y[i];
            if (step) {
                out[3] = y3;
                continue;
            }
            const T a = -y0 + T(3) * y1 - T(3) * y2 + y3;
            const T b = T(3) * y0 - T(6) * y1 + T(3) * y2;
            const T c = T(-3) * y0 + T(3) * y1;
            const T d = y0;
            out[0] = a * s * s * s;
            out[1] = (T(3) * a * o + b) * s * s;
            out[2] = (T(3) * a * o * o + T(2) * b * o + c) * s;
            out[3] = ((a * o + b) * o + c) * o + d;
        }
        return result;
    }
};

} // namespace Qor::GL

#endif
