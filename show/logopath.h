#ifndef QOR_SHOW_LOGOPATH_H_
#define QOR_SHOW_LOGOPATH_H_

#include "linal/vector.h"
#include "strings/lexical_error.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Show {

// The logo of the greetings listing: the path data of its first <path> element, read into the
// outline that is drawn segment by segment, the control polygons of its curves and the points
// of the filled shape. The data is a small dialect of SVG path data: numbers as SVG writes them
// (sign, digits, point, exponent), separated by white space or commas, each pair or single
// number ended by white space; "M", "H", "V" and "C" with their relative lower-case forms, "Z"
// closing to the path's first point; the numbers of SVG's other commands are read and ignored.
// A listing line between backticks (`12`) tags what follows; a negative line draws without
// recording segments. Document coordinates have y down from the top of the 640 by 360 picture;
// the vertices are in the picture's coordinates, y up.
class LogoPath {
public:
    // A vertex of the outline or a control polygon, with the listing line it belongs to.
    struct Vertex {
        float x;
        float y;
        float line;
    };

    // A piece of the outline in drawing order: a line of "M", "H", "V" or "Z", or a curve.
    struct Segment {
        unsigned line;
        float length;
    };

    // A refusal of the path data: the lexical_error, and the offset in the data of the text at
    // fault.
    class bad_path : public lexical_error {
    public:
        bad_path(const std::string &message, std::size_t offset)
            : lexical_error(message)
            , offset_(offset)
        {}
        std::size_t get_offset() const { return offset_; }

    private:
        std::size_t offset_;
    };

    // The text of d="..." of the first path element: up to the next double quote, or to the
    // end of the document without one; empty without a path element. A view into the document,
    // so that positions in it are positions in the document.
    static std::string_view extract(std::string_view document);

    // Throws bad_path for what the dialect does not read: a malformed number, pair or line
    // marker, one not closed on its line, a number not ended by white space or a comma, text
    // that is neither a number nor a command, and a number or a point of the outline beyond the
    // range of float.
    explicit LogoPath(std::string_view data);

    // A number of the document as SVG writes it; lexical_error for any other text, and for one
    // beyond the range of float. One below float's range reads as a denormal or zero.
    static float coordinate(const std::string &text);

    // One line strip.
    const std::vector<Vertex> &get_outline() const { return outline; }
    // One line strip per complete curve: its start, its controls and its end.
    const std::vector<std::vector<Vertex>> &get_controls() const { return controls; }
    // The points of the filled shape, in document coordinates: the points of "M", "H", "V" and
    // the samples of the curves, in order.
    const std::vector<LinAl::Vector2> &get_points() const { return points; }
    const std::vector<Segment> &get_segments() const { return segments; }

    // Triangles over get_points() by ear clipping, as indices into it. The outline runs
    // counter-clockwise as seen in the document (clockwise in the picture's coordinates);
    // corners turning the other way are reflex. Points equal to their predecessor are left out.
    std::vector<unsigned> triangulate() const;

private:
    class Parser;

    std::vector<Vertex> outline;
    std::vector<std::vector<Vertex>> controls;
    std::vector<LinAl::Vector2> points;
    std::vector<Segment> segments;
};

} // namespace Qor::Show

#endif
