#ifndef QOR_GL_VERTEXBUILDER_H_
#define QOR_GL_VERTEXBUILDER_H_

#include "gl/color.h"
#include "gl/matrixstack.h"
#include "linal/vector.h"

#include <map>

namespace Qor::GL {

// Describes geometry vertex by vertex: the attribute setters change the current values that the
// following vertices take, and each vertex call hands its position, transformed by the top of
// matrix, to the hook vertex_.
class VertexBuilder {
public:
    using Vector3 = LinAl::Vector3;
    using Vector4 = LinAl::Vector4;

    // Not tied to GL.
    MatrixStack matrix;

    VertexBuilder() = default;
    virtual ~VertexBuilder() = default;

    void vertex(float x, float y) { vertex_(matrix.top() * Vector4(x, y, 0, 1)); }
    void vertex(float x, float y, float z) { vertex_(matrix.top() * Vector4(x, y, z, 1)); }
    void vertex(float x, float y, float z, float w) { vertex_(matrix.top() * Vector4(x, y, z, w)); }

    // Transformed by the top matrix as a direction; not normalised.
    void normal(float x, float y, float z)
    {
        const Vector4 n = transform_direction(x, y, z);
        normal_ = Vector3(n.x(), n.y(), n.z());
    }

    void color(float r, float g, float b) { color_ = Color(r, g, b, 1); }
    void color(float r, float g, float b, float a) { color_ = Color(r, g, b, a); }

    void texcoord(float s) { multitexcoord(0, s); }
    void texcoord(float s, float t) { multitexcoord(0, s, t); }
    void texcoord(float s, float t, float r) { multitexcoord(0, s, t, r); }
    void texcoord(float s, float t, float r, float q) { multitexcoord(0, s, t, r, q); }

    void multitexcoord(unsigned unit, float s) { texcoords_[unit] = Vector4(s, 0, 0, 1); }
    void multitexcoord(unsigned unit, float s, float t) { texcoords_[unit] = Vector4(s, t, 0, 1); }
    void multitexcoord(unsigned unit, float s, float t, float r)
    {
        texcoords_[unit] = Vector4(s, t, r, 1);
    }
    void multitexcoord(unsigned unit, float s, float t, float r, float q)
    {
        texcoords_[unit] = Vector4(s, t, r, q);
    }

    void attrib(unsigned index, float x) { attributes_[index] = Vector4(x, 0, 0, 1); }
    void attrib(unsigned index, float x, float y) { attributes_[index] = Vector4(x, y, 0, 1); }
    void attrib(unsigned index, float x, float y, float z)
    {
        attributes_[index] = Vector4(x, y, z, 1);
    }
    void attrib(unsigned index, float x, float y, float z, float w)
    {
        attributes_[index] = Vector4(x, y, z, w);
    }

    // Generic attributes 4 and 5, transformed as directions.
    void tangent(float x, float y, float z) { attributes_[4] = transform_direction(x, y, z); }
    void binormal(float x, float y, float z) { attributes_[5] = transform_direction(x, y, z); }

    const Vector3 &get_normal() const { return normal_; }
    const Color &get_color() const { return color_; }
    // A unit or attribute never set reads as zeros (and is set to them).
    const Vector4 &get_texcoord(unsigned unit) { return texcoords_[unit]; }
    const Vector4 &get_attrib(unsigned index) { return attributes_[index]; }
    const std::map<unsigned, Vector4> &get_texcoords() const { return texcoords_; }
    const std::map<unsigned, Vector4> &get_attributes() const { return attributes_; }

protected:
    virtual void vertex_(const Vector4 &position) = 0;

private:
    Vector4 transform_direction(float x, float y, float z) const
    {
        return matrix.top() * Vector4(x, y, z, 0);
    }

    Vector3 normal_{0, 0, 1};
    Color color_{1, 1, 1, 1};
    std::map<unsigned, Vector4> texcoords_;
    std::map<unsigned, Vector4> attributes_;
};

} // namespace Qor::GL

#endif
