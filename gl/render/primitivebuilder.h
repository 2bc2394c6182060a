#ifndef QOR_GL_RENDER_PRIMITIVEBUILDER_H_
#define QOR_GL_RENDER_PRIMITIVEBUILDER_H_

#include "gl/primitivetype.h"
#include "gl/vertexarraybuilder.h"

namespace Qor::GL {

class VertexArray;

// Gathers vertices into primitives: between begin and end, each new vertex is an element of
// the primitive, and element adds existing vertices (counted from offset). Vertices may also be
// added between primitives. Every misuse fails before anything changes. Subclasses decide what
// a primitive becomes through begin_, element_ and end_.
class PrimitiveBuilder : public VertexArrayBuilder {
public:
    // A rectangle in the xy plane with texture coordinates of unit 0 at its edges, placed after
    // moving the matrix along x.
    struct TexturedRect {
        float move_x;
        float left, bottom, right, top;
        float s1, t1, s2, t2;
    };

    // invalid_operation "PrimitiveBuilder::begin" while a primitive is open.
    void begin(PrimitiveType type);
    // invalid_operation "PrimitiveBuilder::end" when none is open.
    void end();
    // The base of the indices given to element; std::out_of_range "PrimitiveBuilder::offset"
    // beyond the vertex count (the count itself is accepted).
    void offset(unsigned base);
    // Vertex offset + index as the next element; invalid_operation "PrimitiveBuilder::element"
    // outside a primitive, std::out_of_range "PrimitiveBuilder::element" beyond the vertices.
    void element(unsigned index);
    // invalid_operation "PrimitiveBuilder::get_type" outside a primitive.
    PrimitiveType get_type() const;
    bool is_open() const { return open_; }
    // For each rect, the matrix translated by (move_x, 0, 0), then a triangle strip of the
    // rect's corners, left top, left bottom, right top, right bottom, each with its texture
    // coordinates (s1 left, t1 bottom): the same as begin with TRIANGLE_STRIP, texcoord and
    // vertex for each corner, and end. The matrix stays translated.
    void textured_rects(const TexturedRect *rects, unsigned count);

protected:
    explicit PrimitiveBuilder(VertexArray &array);

    // Appends the vertex, and inside a primitive makes it the next element.
    void vertex_(const Vector4 &position) override;
    virtual void begin_() = 0;
    virtual void end_() = 0;
    // index counts from the first vertex of the array.
    virtual void element_(unsigned index) = 0;
    // Goes through begin, texcoord, vertex and end; a subclass may add the strips at once.
    virtual void textured_rects_(const TexturedRect *rects, unsigned count);

    // Moves the matrix and appends the rects' corners as textured_rects does, when every
    // component of the array's format is a position or texture coordinates of unit 0; false,
    // with nothing changed, for any other format.
    bool append_corners(const TexturedRect *rects, unsigned count);

    VertexArray &get_array() const { return array_; }

private:
    VertexArray &array_;
    PrimitiveType type_ = POINTS;
    bool open_ = false;
    unsigned offset_ = 0;
};

} // namespace Qor::GL

#endif
