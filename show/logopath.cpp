#include "show/logopath.h"

#include "gl/animation/bezierspline.h"
#include "show/screen.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Qor::Show {

namespace {

using LinAl::Vector2;

float distance(const Vector2 &a, const Vector2 &b)
{
    return LinAl::length(b - a);
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Samples of a curve along the outline.
constexpr unsigned curve_samples = 16;

// The polygon's geometry in double precision, where the products of any two differences of
// floats are finite: in float, points far apart would make the ears' tests NaN.
using Point = LinAl::Vector<double, 2>;

double cross(const Point &a, const Point &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Zero for a zero vector.
Point unit(const Point &v)
{
    const double length = LinAl::length(v);
    return length > 0 ? v * (1 / length) : Point();
}

// Cuts ears off a polygon, the most pointed first. A corner is an ear when it does not turn
// the wrong way and no edge of the polygon, other than those at its ends, crosses the diagonal
// that would cut it off.
class EarClipper {
public:
    explicit EarClipper(std::vector<Point> polygon)
        : points_(std::move(polygon))
    {
        const unsigned n = size();
        for (unsigned i = 0; i < n; ++i)
            corners_.push_back(Corner{i, (i + 2) % n});
        for (unsigned i = 0; i < n; ++i)
            evaluate(i);
    }

    // Triangles as indices into the polygon.
    std::vector<unsigned> clip()
    {
        std::vector<unsigned> triangles;
        for (unsigned remaining = size(); remaining >= 3; --remaining) {
            const int best = best_ear();
            if (best < 0)
                break;
            Corner &ear = corners_[static_cast<unsigned>(best)];
            const unsigned b = middle(static_cast<unsigned>(best));
            triangles.insert(triangles.end(), {ear.a, b, ear.c});
            ear.open = false;
            join(corner_at(ear.a), &Corner::c, ear.c);
            join(corner_at(ear.c), &Corner::a, ear.a);
        }
        return triangles;
    }

private:
    struct Corner {
        unsigned a;
        unsigned c;
        bool open = true;
        bool ear = false;
        double score = 0;
    };

    unsigned size() const { return static_cast<unsigned>(points_.size()); }
    unsigned middle(unsigned corner) const { return (corner + 1) % size(); }
    unsigned corner_at(unsigned point) const { return (point + size() - 1) % size(); }

    int best_ear() const
    {
        int best = -1;
        for (unsigned i = 0; i < size(); ++i) {
            const Corner &corner = corners_[i];
            if (corner.open && corner.ear &&
                (best < 0 || corner.score < corners_[static_cast<unsigned>(best)].score))
                best = static_cast<int>(i);
        }
        return best;
    }

    void join(unsigned corner, unsigned Corner::*end, unsigned point)
    {
        if (!corners_[corner].open)
            return;
        corners_[corner].*end = point;
        evaluate(corner);
    }

    void evaluate(unsigned i)
    {
        Corner &corner = corners_[i];
        const Point &a = points_[corner.a];
        const Point &b = points_[middle(i)];
        const Point &c = points_[corner.c];
        corner.ear = cross(c - a, b - a) >= 0 && !diagonal_crossed(corner.a, corner.c);
        corner.score = 1 + LinAl::dot(unit(b - a), unit(c - b));
    }

    bool diagonal_crossed(unsigned a, unsigned c) const
    {
        const unsigned n = size();
        for (unsigned j = 0; j < n; ++j) {
            const unsigned p = (j + n - 1) % n;
            if (p == a || p == c || j == a || j == c)
                continue;
            if (crosses(points_[a], points_[c], points_[p], points_[j]))
                return true;
        }
        return false;
    }

    // Whether the edge from p to q meets the segment from a to c, ends included.
    static bool crosses(const Point &a, const Point &c, const Point &p, const Point &q)
    {
        const Point diagonal = c - a;
        const double squared = LinAl::dot(diagonal, diagonal);
        // A spike out and back: cutting it off covers nothing.
        if (squared == 0)
            return false;
        const double side_p = cross(diagonal, p - a);
        const double side_q = cross(diagonal, q - a);
        if ((side_p > 0 && side_q > 0) || (side_p < 0 && side_q < 0))
            return false;
        const auto along = [&](const Point &point) {
            return LinAl::dot(point - a, diagonal) / squared;
        };
        if (side_p == side_q) {
            // On the diagonal's line: they meet where their extents overlap.
            const double tp = along(p), tq = along(q);
            return std::max(tp, tq) >= 0 && std::min(tp, tq) <= 1;
        }
        const double t = along(p + (q - p) * (side_p / (side_p - side_q)));
        return t >= 0 && t <= 1;
    }

    std::vector<Point> points_;
    std::vector<Corner> corners_;
};

} // namespace

class LogoPath::Parser {
public:
    explicit Parser(LogoPath &path)
        : path_(path)
    {}

    void read(std::string_view data)
    {
        for (position_ = 0; position_ < data.size(); ++position_) {
            const char c = data[position_];
            if (c == '`')
                marker();
            else if (is_letter(c))
                command(c);
            else if (c == ',')
                first_number();
            else if (is_space(c)) {
                if (!token_.empty())
                    number();
            } else {
                if (token_.empty())
                    token_start_ = position_;
                token_ += c;
            }
        }
    }

private:
    // Where the token begins, or, for an empty one, the character that ends it.
    std::size_t token_offset() const { return token_.empty() ? position_ : token_start_; }

    // The conversion's error placed at the token.
    template <typename Convert>
    auto convert_token(Convert convert) const
    {
        try {
            return convert(token_);
        } catch (const lexical_error &e) {
            throw bad_path(e.what(), token_offset());
        }
    }

    void marker()
    {
        if (in_marker_) {
            line_ = convert_token([](const std::string &text) { return lexical_cast<int>(text); });
        }
        token_.clear();
        in_marker_ = !in_marker_;
    }

    void command(char c)
    {
        token_.clear();
        number_.clear();
        pending_.x() = 0;
        command_ = c;
        if (c == 'z' || c == 'Z') {
            path_.outline.push_back(vertex(start_));
            record(distance(current_, start_));
        }
    }

    void first_number()
    {
        pending_.x() = convert_token(LogoPath::coordinate);
        number_start_ = token_offset();
        number_ = std::move(token_) + ",";
        token_.clear();
    }

    void number()
    {
        const float v = convert_token(LogoPath::coordinate);
        if (number_.empty())
            number_start_ = token_offset();
        number_ += token_;
        token_.clear();
        const char lower = static_cast<char>(command_ | 0x20);
        if (lower == 'h') {
            pending_.y() = pending_.x();
            pending_.x() = v;
        } else {
            pending_.y() = v;
        }
        if (command_ >= 'a' && command_ <= 'z')
            pending_ += current_;

        if (lower == 'm' || lower == 'h' || lower == 'v') {
            if (lower == 'v')
                pending_.x() = current_.x();
            else if (lower == 'h')
                pending_.y() = current_.y();
            line_to(pending_);
        } else if (lower == 'c') {
            curve_point(pending_);
        }

        if (!started_) {
            start_ = current_;
            started_ = true;
        }
        number_.clear();
    }

    // A point of the outline: a relative one may leave the range of float, and so may a curve
    // between finite points. The error names the number that moved there.
    const Vector2 &within_range(const Vector2 &point) const
    {
        if (!LinAl::is_finite(point))
            throw bad_path(
                format("conversion of '%s' to a point beyond the range of float", number_),
                number_start_);
        return point;
    }

    void line_to(const Vector2 &point)
    {
        within_range(point);
        record(distance(current_, point));
        path_.points.push_back(point);
        path_.outline.push_back(vertex(point));
        current_ = point;
    }

    // Controls, then every third point the end of a cubic curve from the current point.
    void curve_point(const Vector2 &point)
    {
        within_range(point);
        if (curve_.empty())
            controls_.assign(1, vertex(current_));
        if (curve_.size() < 2) {
            curve_.push_back(point);
            controls_.push_back(vertex(point));
            return;
        }
        using Spline = GL::BezierSpline<float, 2>;
        const Spline spline({{0, current_}, {1 / 3.0f, curve_[0]}, {2 / 3.0f, curve_[1]},
                             {1, point}});
        float length = 0;
        Vector2 previous = current_;
        for (unsigned i = 1; i <= curve_samples; ++i) {
            const Vector2 sample =
                within_range(spline.evaluate(static_cast<float>(i) / curve_samples));
            path_.points.push_back(sample);
            path_.outline.push_back(vertex(sample));
            length += distance(previous, sample);
            previous = sample;
        }
        controls_.push_back(vertex(point));
        path_.controls.push_back(std::move(controls_));
        controls_.clear();
        record(length);
        curve_.clear();
        current_ = point;
    }

    void record(float length)
    {
        if (line_ >= 0)
            path_.segments.push_back(Segment{static_cast<unsigned>(line_), length});
    }

    Vertex vertex(const Vector2 &point) const
    {
        return Vertex{point.x(), static_cast<float>(Screen::height) - point.y(),
                      static_cast<float>(line_)};
    }

    LogoPath &path_;
    char command_ = 0;
    // The offset in the data of the character being read.
    std::size_t position_ = 0;
    std::string token_;
    std::size_t token_start_ = 0;
    // The text of the number or pair being read.
    std::string number_;
    std::size_t number_start_ = 0;
    Vector2 pending_;
    Vector2 current_;
    Vector2 start_;
    bool started_ = false;
    int line_ = 0;
    bool in_marker_ = false;
    std::vector<Vector2> curve_;
    std::vector<Vertex> controls_;
};

std::string_view LogoPath::extract(std::string_view document)
{
    static constexpr std::string_view opening = "<path d=\"";
    const std::size_t begin = document.find(opening);
    if (begin == std::string_view::npos)
        return document.substr(document.size());
    const std::size_t first = begin + opening.size();
    const std::size_t end = document.find('"', first);
    return document.substr(first,
                           end == std::string_view::npos ? std::string_view::npos : end - first);
}

float LogoPath::coordinate(const std::string &text)
{
    return finite_lexical_cast<float>(text);
}

LogoPath::LogoPath(std::string_view data)
{
    Parser(*this).read(data);
}

std::vector<unsigned> LogoPath::triangulate() const
{
    // Coincident neighbours would leave corners without a direction.
    std::vector<unsigned> kept;
    std::vector<Point> polygon;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector2 &previous = points[(i + points.size() - 1) % points.size()];
        if (points[i].x() != previous.x() || points[i].y() != previous.y()) {
            kept.push_back(static_cast<unsigned>(i));
            polygon.push_back(Point(points[i].x(), points[i].y()));
        }
    }
    std::vector<unsigned> triangles = EarClipper(std::move(polygon)).clip();
    for (unsigned &index : triangles)
        index = kept[index];
    return triangles;
}

} // namespace Qor::Show
