#include "show/logopath.h"

#include "gl/animation/bezierspline.h"
#include "show/screen.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/utils.h"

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

bool is_command(char c)
{
    return c != 0 && std::string_view("MmZzLlHhVvCcSsQqTtAa").find(c) != std::string_view::npos;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool starts_number(char c)
{
    return is_digit(c) || c == '.' || c == '+' || c == '-';
}

// A number as SVG writes it: sign? (digits ('.' digits?)? | '.' digits) (('e' | 'E') sign?
// digits)?. No infinity, NaN or hexadecimal.
bool is_number(std::string_view text)
{
    std::size_t i = 0;
    const auto sign = [&] {
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
    };
    const auto digits = [&] {
        const std::size_t begin = i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        return i - begin;
    };
    sign();
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        sign();
        if (digits() == 0)
            return false;
    }
    return i == text.size();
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
        data_ = data;
        while (position_ < data_.size()) {
            const char c = data_[position_];
            if (c == '`')
                marker();
            else if (is_command(c))
                command(c);
            else if (is_space(c))
                ++position_;
            else if (c == ',')
                throw bad_path("conversion of '' to floating-point", position_);
            else if (starts_number(c))
                number();
            else
                throw bad_path(format("'%s' is neither a number nor a path command",
                                      escape_controls(std::string(word(position_, false)))),
                               position_);
        }
        require_whole_pair();
    }

private:
    // The text from begin up to white space, a comma, a backtick or, for a number, a command.
    std::string_view word(std::size_t begin, bool number) const
    {
        std::size_t end = begin;
        while (end < data_.size() && !is_space(data_[end]) && data_[end] != ',' &&
               data_[end] != '`' && !(number && is_command(data_[end])))
            ++end;
        return data_.substr(begin, end - begin);
    }

    // A marker holds the listing line of what follows it, on its own line of the listing.
    void marker()
    {
        const std::size_t text_start = position_ + 1;
        const std::size_t close = data_.find_first_of("`\n", text_start);
        if (close == std::string_view::npos || data_[close] != '`')
            throw bad_path("unterminated line marker", position_);
        try {
            line_ = lexical_cast<int>(std::string(data_.substr(text_start, close - text_start)));
        } catch (const lexical_error &e) {
            throw bad_path(escape_controls(e.what()), text_start);
        }
        position_ = close + 1;
    }

    void command(char c)
    {
        require_whole_pair();
        ++position_;
        pending_.x() = 0;
        command_ = c;
        if (c == 'z' || c == 'Z') {
            path_.outline.push_back(vertex(start_));
            record(distance(current_, start_));
        }
    }

    // A number followed by a comma is the first of a pair; any other must end at white space,
    // as the dialect reads no number that a command, a marker or the end follows directly.
    void number()
    {
        const std::size_t start = position_;
        const std::string_view text = word(start, true);
        position_ += text.size();
        float value;
        try {
            value = LogoPath::coordinate(std::string(text));
        } catch (const lexical_error &e) {
            throw bad_path(e.what(), start);
        }
        if (position_ < data_.size() && data_[position_] == ',') {
            first_number(value, text, start);
            ++position_;
        } else if (position_ < data_.size() && is_space(data_[position_])) {
            last_number(value, text, start);
        } else {
            throw bad_path(format("number '%s' not followed by white space", std::string(text)),
                           start);
        }
    }

    void first_number(float value, std::string_view text, std::size_t start)
    {
        if (!first_.empty())
            throw bad_path(format("'%s%s,' is no pair of numbers", first_, std::string(text)),
                           number_start_);
        pending_.x() = value;
        number_start_ = start;
        first_ = std::string(text) + ",";
    }

    // A pair's first number must have its second before a command or the end.
    void require_whole_pair() const
    {
        if (!first_.empty())
            throw bad_path(format("'%s' is no pair of numbers", first_), number_start_);
    }

    void last_number(float v, std::string_view text, std::size_t start)
    {
        if (first_.empty())
            number_start_ = start;
        number_ = first_ + std::string(text);
        first_.clear();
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
    }

    // A point of the outline: a relative one may leave the range of float, and so may a curve
    // between finite points. The error names the number or pair that moved there.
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
    std::string_view data_;
    char command_ = 0;
    // The offset in the data of the character being read.
    std::size_t position_ = 0;
    // Where the pair or single number being read begins, the text of a pair's first number
    // with its comma while its second is awaited, and the text of the pair or number just read.
    std::size_t number_start_ = 0;
    std::string first_;
    std::string number_;
    Vector2 pending_;
    Vector2 current_;
    Vector2 start_;
    bool started_ = false;
    int line_ = 0;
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
    if (!is_number(text))
        throw lexical_error(format("conversion of '%s' to floating-point", escape_controls(text)));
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
