#ifndef QOR_GL_VERTEXARRAY_H_
#define QOR_GL_VERTEXARRAY_H_

#include "datafile/loader.h"
#include "gl/bindable.h"
#include "gl/bufferable.h"
#include "gl/vertexarraybuilder.h"
#include "gl/vertexformat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qor::GL {

class VertexArrayObject;

// Interleaved vertex data of one format in client memory, optionally mirrored into a GL
// buffer. apply() points GL's vertex attribute arrays at it, either as the fixed-function
// client arrays (legacy) or as numbered generic attributes, changing only what differs from the
// array applied before (the current one).
class VertexArray : public Bindable<VertexArray>, public Bufferable {
public:
    class Loader;

    explicit VertexArray(const VertexFormat &format);
    // When current, first disables every array it enabled; takes itself out of the vertex
    // array objects that use it.
    ~VertexArray() override;
    VertexArray(const VertexArray &) = delete;
    VertexArray &operator=(const VertexArray &) = delete;

    // Discards the vertices and takes a new format; withdrawn first when current, so apply it
    // again before drawing.
    void reset(const VertexFormat &format);
    void clear();
    void reserve(unsigned n);
    // A new vertex of zeros at the end.
    float *append();
    // count new vertices of zeros at the end; the first one's data.
    float *append(unsigned count);
    // Vertex i, flagged as changed; no range check.
    float *modify(unsigned i);

    const VertexFormat &get_format() const { return format_; }
    const std::vector<float> &get_data() const { return data_; }
    // Floats per vertex.
    unsigned get_stride() const { return stride_; }
    unsigned size() const { return stride_ ? static_cast<unsigned>(data_.size()) / stride_ : 0; }
    // As i < size(), without a division: checks before every draw ask.
    bool holds(unsigned i) const { return std::size_t(i) * stride_ < data_.size(); }

    unsigned get_data_size() const override;
    const void *get_data_pointer() const override;

    // invalid_operation with an empty format, or while a mesh is bound.
    void apply(bool legacy);

private:
    friend class VertexArrayObject;

    // One kind of vertex array; a component code 0 marks an empty slot.
    struct ArraySlot {
        std::uint8_t component = 0;
        std::uint8_t offset = 0;
    };
    using SlotTable = std::vector<ArraySlot>;

    static unsigned get_array_slot(unsigned component);
    // The generic attribute locations that a table uses in a mode, one bit each.
    static std::uint64_t get_generic_locations(const SlotTable *table, bool legacy);
    static void set_arrays(const SlotTable *new_table, const SlotTable *old_table,
                           const char *base, unsigned stride_bytes, bool legacy);
    static void withdraw_current();

    VertexFormat format_;
    std::vector<float> data_;
    unsigned stride_ = 0;
    SlotTable arrays_;
    bool has_standard_ = false;
    // The vertex array objects that use it, once for each use.
    std::vector<VertexArrayObject *> vertex_array_objects_;
};

// Reads vertices from data-file statements: attribute statements ("normal", "color",
// "texcoord", "multitexcoord", "attrib", "tangent", "binormal") set the values that the
// following "vertex" statements take.
class VertexArray::Loader : public DataFile::Loader, public VertexArrayBuilder {
public:
    explicit Loader(VertexArray &array);

private:
    void vertex2(float x, float y) { vertex(x, y); }
    void vertex3(float x, float y, float z) { vertex(x, y, z); }
    void vertex4(float x, float y, float z, float w) { vertex(x, y, z, w); }
    void normal3(float x, float y, float z) { normal(x, y, z); }
    void texcoord1(float s) { texcoord(s); }
    void texcoord2(float s, float t) { texcoord(s, t); }
    void texcoord3(float s, float t, float r) { texcoord(s, t, r); }
    void texcoord4(float s, float t, float r, float q) { texcoord(s, t, r, q); }
    void multitexcoord1(unsigned u, float s) { multitexcoord(u, s); }
    void multitexcoord2(unsigned u, float s, float t) { multitexcoord(u, s, t); }
    void multitexcoord3(unsigned u, float s, float t, float r) { multitexcoord(u, s, t, r); }
    void multitexcoord4(unsigned u, float s, float t, float r, float q)
    {
        multitexcoord(u, s, t, r, q);
    }
    void color3(float r, float g, float b) { color(r, g, b); }
    void color4(float r, float g, float b, float a) { color(r, g, b, a); }
    void attrib1(unsigned i, float x) { attrib(i, x); }
    void attrib2(unsigned i, float x, float y) { attrib(i, x, y); }
    void attrib3(unsigned i, float x, float y, float z) { attrib(i, x, y, z); }
    void attrib4(unsigned i, float x, float y, float z, float w) { attrib(i, x, y, z, w); }
    void tangent3(float x, float y, float z) { tangent(x, y, z); }
    void binormal3(float x, float y, float z) { binormal(x, y, z); }
};

} // namespace Qor::GL

#endif
