#ifndef QOR_GL_RENDER_MESH_H_
#define QOR_GL_RENDER_MESH_H_

#include "datafile/objectloader.h"
#include "gl/batch.h"
#include "gl/bindable.h"
#include "gl/primitivetype.h"
#include "gl/render/facewinding.h"
#include "gl/resource.h"
#include "gl/vertexarray.h"
#include "gl/vertexarrayobject.h"
#include "gl/vertexcomponent.h"
#include "gl/vertexformat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Qor::GL {

class Buffer;
class CullFace;
class Renderer;

// Vertices of one format and the index batches drawn from them, each batch with one primitive
// type, plus the winding of front faces. All batches share one index buffer, and consecutive
// batches of one type are joined where GL allows it, so that a mesh draws with few calls. Every
// index refers to an existing vertex. The shader path draws through a vertex array object where
// the context has them; the bound mesh is the one whose object is bound.
class Mesh : public Bindable<Mesh>, public Resource {
public:
    // "vertices" with the component names and the vertex statements as sub-statements,
    // "batch" with a primitive type and "indices" sub-statements, "winding" with CLOCKWISE or
    // COUNTERCLOCKWISE. Vertices given again replace the earlier ones, and must still hold the
    // indices of the batches read before. A primitive type that the context cannot draw is
    // refused (unsupported_extension).
    class Loader : public DataFile::ObjectLoader<Mesh> {
    public:
        explicit Loader(Mesh &mesh);

    private:
        void vertices(const std::vector<VertexComponent> &components);
        void batch(PrimitiveType type);
        void winding(FaceWinding winding);
    };

    class AsyncLoader;

    // A position of three components.
    explicit Mesh(ResourceManager *manager = nullptr);
    explicit Mesh(const VertexFormat &format, ResourceManager *manager = nullptr);
    ~Mesh() override;

    // Removes the vertices and the batches.
    void clear();
    // True creates the buffers now; false moves the data back into client memory. Either way
    // the decision is no longer deferred to the first data.
    void use_buffers(bool use);

    unsigned get_n_vertices() const { return vertices_.size(); }
    // std::out_of_range "Mesh::modify_vertex" beyond the vertices.
    float *modify_vertex(unsigned i);
    const VertexArray &get_vertices() const { return vertices_; }
    // For vertex array objects of instanced drawing. Drawing refuses batches whose indices the
    // vertices no longer hold.
    VertexArray &get_vertices() { return vertices_; }
    const Buffer *get_index_buffer() const { return index_buffer_.get(); }

    unsigned get_n_batches() const { return static_cast<unsigned>(batches_.size()); }
    const Batch &get_batch(unsigned i) const { return *batches_.at(i); }
    // Appends a copy of the batch, joined to the last batch where it can be. std::out_of_range
    // "Mesh::add_batch" for an index beyond the vertices, before anything changes.
    void add_batch(const Batch &batch);
    // As add_batch for each of count batches of type, the first holding the indices first,
    // first + 1, ..., first + size - 1, each following one the next size indices; at once,
    // without the batches, where they join the last batch.
    void add_primitives(PrimitiveType type, unsigned first, unsigned size, unsigned count);

    // Null draws without culling.
    void set_winding(const CullFace *winding) { winding_ = winding; }
    const CullFace *get_winding() const { return winding_; }

    // Through the renderer's state. Nothing while an asynchronous load is in progress.
    void draw(Renderer &renderer) const;
    // With a vertex array object whose per-vertex array is this mesh's (std::invalid_argument
    // "Mesh::draw_instanced" otherwise).
    void draw_instanced(Renderer &renderer, const VertexArrayObject &vertex_setup,
                        unsigned count) const;
    // Directly, with whatever program is bound: fixed-function arrays unless this mesh is
    // bound (invalid_operation "Mesh::draw" while another one is). The index binding and face
    // culling are put back afterwards.
    void draw() const;

    // For the shader path: binds the vertex array object, or without one applies the vertices
    // to the numbered attributes; pending vertex changes reach the buffer. Inline for the
    // usual case, a vertex array object up to date with unchanged vertices.
    void bind() const
    {
        if (vertex_setup_ && !vertex_setup_stale_ && !vertices_.is_dirty()) {
            set_current(this);
            vertex_setup_->bind();
            return;
        }
        bind_changed();
    }
    // For the fixed-function path: releases the bound mesh, applies the vertices to the
    // fixed-function arrays and binds the index buffer.
    void bind_legacy() const;
    // Releases the bound mesh and its vertex array object.
    static void unbind();

    int get_load_priority() const override { return 1; }
    Resource::AsyncLoader *load(IO::Seekable &io, const Resources *resources) override;
    // The sizes of both buffers.
    std::uint64_t get_data_size() const override;
    // Empties the mesh and deletes its buffers, to be created again with the next data.
    void unload() override;

private:
    void create_buffers();
    void delete_buffers();
    // max_index_ takes in the indices of a new batch up to max_index.
    void note_indices(unsigned max_index);
    // Replaces vertex data and format by those of array; std::out_of_range "Mesh::Loader::vertices"
    // when a batch indexes beyond them, before anything changes.
    void replace_vertices(const VertexArray &array);
    // Whether the mesh has anything to draw now; invalid_operation when the vertices no longer
    // hold every index.
    bool prepare_draw(const char *operation) const;
    // The vertex array object takes the current format of the vertices.
    void refresh_vertex_setup() const;
    // bind, when there is no vertex array object or something changed.
    void bind_changed() const;

    // What every draw reads comes first, to share few cache lines.
    std::vector<std::unique_ptr<Batch>> batches_;
    std::unique_ptr<VertexArrayObject> vertex_setup_;
    const CullFace *winding_ = nullptr;
    // Emptied by clear(), to become the next first batch.
    std::unique_ptr<Batch> spare_batch_;
    // The largest index of any batch; meaningful while has_indices_.
    unsigned max_index_ = 0;
    bool has_indices_ = false;
    mutable bool vertex_setup_stale_ = false;
    std::atomic<bool> loading_in_progress_ = false;
    // Drawing uploads pending changes.
    mutable VertexArray vertices_;
    std::unique_ptr<Buffer> vertex_buffer_;
    std::unique_ptr<Buffer> index_buffer_;
    bool buffers_pending_ = false;
};

} // namespace Qor::GL

#endif
