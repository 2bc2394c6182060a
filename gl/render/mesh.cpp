/*
 * Keeps a mesh's vertices and index batches, moves them between client memory and GL buffers, and
 * draws them through a renderer or directly. Buffers are put off until the first batch, an
 * asynchronous load or use_buffers asks for them. Changes to the data only mark the vertex setup
 * stale or the vertices dirty, and the next bind brings GL up to date. The largest index used is
 * tracked, so that new vertices and each draw can be checked against it without going through the
 * batches. A load in progress turns drawing off until its loader is destroyed.
 */
#include "gl/render/mesh.h"

#include "datafile/parser.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/render/cullface.h"
#include "gl/render/renderer.h"
#include "gl/resourcemanager.h"
#include "gl/vertexarrayobject.h"
#include "io/seekable.h"

#include <stdexcept>

#include <algorithm>

namespace Qor::GL {

namespace {

// Apart, so that the check before every draw needs no stack frame.
[[noreturn]] [[gnu::noinline]] void throw_invalid_operation(const char *operation)
{
    throw invalid_operation(operation);
}

} // namespace

// Reads the file on any thread and fills the buffers through mappings, in four steps; the odd
// ones run on the GL thread.
class Mesh::AsyncLoader : public Resource::AsyncLoader {
public:
    AsyncLoader(Mesh &mesh, IO::Seekable &io)
        : mesh_(mesh)
        , io_(io)
    {
        // Done here because read() may run on another thread: with the buffers made, add_batch
        // finds nothing pending and makes no GL objects there. The flag is set last, since a
        // constructor that throws runs no destructor to clear it.
        if (mesh.buffers_pending_)
            mesh.create_buffers();
        mesh.loading_in_progress_ = true;
    }

    ~AsyncLoader() override
    {
        // The mappings go before the mesh draws again.
        vertex_updater_.reset();
        index_updater_.reset();
        mesh_.loading_in_progress_ = false;
    }

    bool needs_sync() const override { return phase_ % 2 == 1; }

    bool process() override
    {
        switch (phase_) {
        case 0:
            read();
            // A mesh kept in client memory has nothing to map and is finished after reading.
            phase_ = mesh_.vertex_buffer_ || mesh_.index_buffer_ ? 1 : 4;
            break;
        case 1:
            // The first batch's updater serves for all of them, as they share one index buffer.
            vertex_updater_ = mesh_.vertices_.create_async_updater();
            if (!mesh_.batches_.empty())
                index_updater_ = mesh_.batches_.front()->create_async_updater();
            phase_ = 2;
            break;
        case 2:
            // Either updater may be null, for instance the index updater of a file without
            // batches.
            for (auto *updater : {vertex_updater_.get(), index_updater_.get()})
                if (updater)
                    updater->upload_data();
            phase_ = 3;
            break;
        case 3:
            vertex_updater_.reset();
            index_updater_.reset();
            phase_ = 4;
            break;
        default:
            break;
        }
        return phase_ == 4;
    }

private:
    void read()
    {
        DataFile::Parser parser(io_, "async");
        Mesh::Loader loader(mesh_);
        loader.load(parser);
    }

    Mesh &mesh_;
    IO::Seekable &io_;
    std::unique_ptr<Bufferable::AsyncUpdater> vertex_updater_;
    std::unique_ptr<Bufferable::AsyncUpdater> index_updater_;
    // The next step: 0 reads, 1 maps, 2 copies, 3 unmaps, and 4 means finished.
    int phase_ = 0;
};

// ---- loader ----

Mesh::Loader::Loader(Mesh &mesh)
    : ObjectLoader<Mesh>(mesh)
{
    add("vertices", &Loader::vertices);
    add("batch", &Loader::batch);
    add("winding", &Loader::winding);
}

void Mesh::Loader::vertices(const std::vector<VertexComponent> &components)
{
    if (components.empty())
        throw std::invalid_argument("No vertex components");
    if (components.size() > VertexFormat::max_components)
        throw std::invalid_argument("Too many vertex components");
    VertexFormat format;
    // The overloaded comma adds one component to the format. The parentheses are needed because
    // assignment binds tighter than a comma.
    for (VertexComponent component : components)
        format = (format, component);
    // Read into a local array first, so that a bad vertex statement leaves the mesh's own vertices
    // as they were.
    VertexArray array(format);
    VertexArray::Loader loader(array);
    load_sub(loader);
    obj->replace_vertices(array);
}

void Mesh::Loader::batch(PrimitiveType type)
{
    // Here, at the file's line, rather than drawing nothing later.
    require_primitive_type(type);
    Batch batch(type);
    Batch::Loader loader(batch);
    load_sub(loader);
    obj->add_batch(batch);
}

void Mesh::Loader::winding(FaceWinding winding)
{
    obj->set_winding(winding == CLOCKWISE ? &CullFace::clockwise() : &CullFace::counterclockwise());
}

// ---- mesh ----

Mesh::Mesh(ResourceManager *manager)
    : Mesh(VERTEX3, manager)
{}

Mesh::Mesh(const VertexFormat &format, ResourceManager *manager)
    : vertices_(format)
    , buffers_pending_(ARB_vertex_buffer_object)
{
    if (manager)
        set_manager(manager);
}

Mesh::~Mesh()
{
    // Batches and vertex setup refer to the buffers, so they go before them.
    set_manager(nullptr);
    if (current() == this)
        unbind();
    batches_.clear();
    vertex_setup_.reset();
    index_buffer_.reset();
    vertex_buffer_.reset();
}

void Mesh::clear()
{
    vertices_.clear();
    // The first batch's storage and place in the buffer serve the next first batch, as the
    // vertices keep theirs: a text laid out again allocates nothing.
    std::unique_ptr<Batch> first;
    if (!batches_.empty())
        first = std::move(batches_.front());
    batches_.clear();
    if (first) {
        *first = Batch(first->get_type());
        spare_batch_ = std::move(first);
    }
    // A stale maximum would refuse the next vertices: an old index of 99 does not fit a new array
    // of 4.
    has_indices_ = false;
    max_index_ = 0;
}

void Mesh::use_buffers(bool use)
{
    buffers_pending_ = false;
    if (use) {
        create_buffers();
    } else {
        // The vertex setup goes second, because delete_buffers still has to take the index buffer
        // out of it.
        delete_buffers();
        vertex_setup_.reset();
    }
}

float *Mesh::modify_vertex(unsigned i)
{
    if (i >= vertices_.size())
        throw std::out_of_range("Mesh::modify_vertex");
    return vertices_.modify(i);
}

void Mesh::add_batch(const Batch &batch)
{
    const bool has_indices = batch.size() > 0;
    if (has_indices && batch.get_max_index() >= vertices_.size())
        throw std::out_of_range("Mesh::add_batch");
    // Before the batch is stored, so that the code below finds the index buffer and can give the
    // copy its place.
    if (buffers_pending_)
        create_buffers();

    Batch *last = batches_.empty() ? nullptr : batches_.back().get();
    if (last && last->can_append(batch.get_type())) {
        last->append(batch);
    } else {
        // A failed push_back destroys the copy, which takes it out of the buffer again.
        std::unique_ptr<Batch> copy;
        if (!last && spare_batch_) {
            copy = std::move(spare_batch_);
            *copy = batch;
        } else {
            copy = std::make_unique<Batch>(batch);
        }
        // The previous batch is passed along so that the new one is placed after it in the shared
        // buffer.
        if (index_buffer_)
            copy->use_buffer(index_buffer_.get(), last);
        batches_.push_back(std::move(copy));
    }
    if (has_indices)
        note_indices(batch.get_max_index());
}

void Mesh::add_primitives(PrimitiveType type, unsigned first, unsigned size, unsigned count)
{
    if (!size || !count)
        return;
    // Computed in 64 bits: a size and count of 65536 each would wrap to 0 in 32 bits and pass the
    // check.
    const unsigned long long end = first + static_cast<unsigned long long>(size) * count;
    if (end > vertices_.size())
        throw std::out_of_range("Mesh::add_batch");
    // Types that cannot be joined get a batch for each primitive: first 10, size 4 and count 3
    // give batches starting at 10, 14 and 18.
    if (!Batch::can_join(type)) {
        for (unsigned i = 0; i < count; ++i) {
            Batch batch(type);
            batch.append_ranges(first + i * size, size, 1);
            add_batch(batch);
        }
        return;
    }
    // An empty batch opens the run, and the ranges are then written straight into it.
    if (batches_.empty() || !batches_.back()->can_append(type))
        add_batch(Batch(type));
    batches_.back()->append_ranges(first, size, count);
    // With first 4, size 3 and count 2, end is 10 and the largest index 9. The cast loses nothing,
    // as end is at least 1 and no larger than the vertex count.
    note_indices(static_cast<unsigned>(end - 1));
}

void Mesh::note_indices(unsigned max_index)
{
    // The old maximum counts only while there are indices; otherwise it is a leftover.
    max_index_ = has_indices_ ? std::max(max_index_, max_index) : max_index;
    has_indices_ = true;
}

void Mesh::replace_vertices(const VertexArray &array)
{
    // A largest index of 9 needs at least 10 vertices.
    if (has_indices_ && max_index_ >= array.size())
        throw std::out_of_range("Mesh::Loader::vertices");
    // Compared before the reset below overwrites the old format. The setup is only marked, not
    // refreshed, since this may run on a loader's thread; bind_changed does the GL work later.
    if (!(array.get_format() == vertices_.get_format()))
        vertex_setup_stale_ = true;
    // The array is refilled in place rather than exchanged, because vertex setups refer to it by
    // address, which draw_instanced compares.
    vertices_.reset(array.get_format());
    vertices_.reserve(array.size());
    const unsigned stride = array.get_stride();
    const float *source = array.get_data().data();
    for (unsigned i = 0; i < array.size(); ++i)
        std::copy_n(source + static_cast<std::size_t>(i) * stride, stride, vertices_.append());
}

void Mesh::create_buffers()
{
    // Each object below is made only where it is missing, so a repeated call is harmless and keeps
    // the existing buffers.
    buffers_pending_ = false;
    if (!vertex_buffer_) {
        vertex_buffer_ = std::make_unique<Buffer>(ARRAY_BUFFER);
        vertices_.use_buffer(vertex_buffer_.get());
    }
    if (!index_buffer_) {
        index_buffer_ = std::make_unique<Buffer>(ELEMENT_ARRAY_BUFFER);
        // Each batch is given its predecessor, which lays them out in drawing order.
        Batch *previous = nullptr;
        for (const auto &batch : batches_) {
            batch->use_buffer(index_buffer_.get(), previous);
            previous = batch.get();
        }
    }
    if (!ARB_vertex_array_object)
        return;
    if (!vertex_setup_)
        vertex_setup_ = std::make_unique<VertexArrayObject>();
    vertex_setup_->set_vertex_array(vertices_);
    vertex_setup_->set_index_buffer(index_buffer_.get());
    vertex_setup_stale_ = false;
}

void Mesh::delete_buffers()
{
    if (current() == this)
        unbind();
    // Also in GL, where the vertex array object would keep the deleted buffer.
    if (vertex_setup_)
        vertex_setup_->set_index_buffer(nullptr);
    vertices_.use_buffer(nullptr);
    for (const auto &batch : batches_)
        batch->use_buffer(nullptr);
    index_buffer_.reset();
    vertex_buffer_.reset();
}

bool Mesh::prepare_draw(const char *operation) const
{
    // Use is reported even when nothing gets drawn, so the manager also learns of meshes that are
    // still loading.
    if (ResourceManager *manager = get_manager())
        manager->resource_used(*this);
    // Tested before the indices, because the loader may be changing vertices and batches at this
    // moment.
    if (loading_in_progress_)
        return false;
    // The vertices can shrink through the non-const get_vertices, past the check made in
    // add_batch.
    if (has_indices_ && !vertices_.holds(max_index_))
        throw_invalid_operation(operation);
    return true;
}

void Mesh::refresh_vertex_setup() const
{
    vertex_setup_->set_vertex_array(vertices_);
    vertex_setup_stale_ = false;
}

void Mesh::draw(Renderer &renderer) const
{
    if (!prepare_draw("Mesh::draw"))
        return;
    renderer.set_mesh(this);
    renderer.set_winding_test(winding_);
    for (const auto &batch : batches_)
        renderer.draw(*batch);
}

void Mesh::draw_instanced(Renderer &renderer, const VertexArrayObject &vertex_setup,
                          unsigned count) const
{
    if (vertex_setup.get_vertex_array() != &vertices_)
        throw std::invalid_argument("Mesh::draw_instanced");
    if (!prepare_draw("Mesh::draw_instanced"))
        return;
    // A mesh in the state would take the place of the instanced setup.
    renderer.set_mesh(nullptr);
    renderer.set_vertex_setup(&vertex_setup);
    renderer.set_winding_test(winding_);
    for (const auto &batch : batches_)
        renderer.draw_instanced(*batch, count);
}

void Mesh::draw() const
{
    const Mesh *bound = current();
    if (bound && bound != this)
        throw invalid_operation("Mesh::draw");
    if (!prepare_draw("Mesh::draw"))
        return;
    // Here bound is either this mesh or null. A bound mesh is bound again to bring pending changes
    // to GL; otherwise the vertices go to the fixed-function arrays.
    if (bound) {
        bind();
    } else {
        VertexArrayObject::unbind();
        vertices_.apply(true);
    }
    Buffer::TemporaryBinding indices(index_buffer_.get(), ELEMENT_ARRAY_BUFFER);
    // Culling goes off again afterwards, also when a draw fails.
    struct Culling {
        explicit Culling(const CullFace *test)
            : test_(test)
        {
            if (test)
                test->bind();
            else
                CullFace::unbind();
        }
        ~Culling()
        {
            if (test_)
                CullFace::unbind();
        }
        const CullFace *test_;
    } culling(winding_);
    for (const auto &batch : batches_)
        batch->draw();
}

void Mesh::bind_changed() const
{
    if (!vertex_setup_) {
        // Attribute settings are stored in whichever vertex array object is bound, so another
        // mesh's object must be released before the vertices are applied.
        unbind();
        vertices_.apply(false);
        return;
    }
    if (vertex_setup_stale_)
        refresh_vertex_setup();
    set_current(this);
    vertex_setup_->bind();
    // Also when already bound: the vertices may have changed since.
    if (vertices_.is_dirty() && vertices_.get_buffer())
        vertices_.update_buffer();
}

void Mesh::bind_legacy() const
{
    unbind();
    // Fixed-function arrays belong to no vertex array object.
    VertexArrayObject::unbind();
    vertices_.apply(true);
    // With a buffer left bound, GL would take client memory pointers to indices as offsets into
    // it.
    if (index_buffer_)
        index_buffer_->bind_to(ELEMENT_ARRAY_BUFFER);
    else
        Buffer::unbind_from(ELEMENT_ARRAY_BUFFER);
}

void Mesh::unbind()
{
    // The vertex array object is released only when set_current reports a change, which leaves one
    // bound by other code alone.
    if (set_current(nullptr))
        VertexArrayObject::unbind();
}

Resource::AsyncLoader *Mesh::load(IO::Seekable &io, const Resources *)
{
    // The loader keeps references to the mesh and to io, so both must outlive it.
    return new AsyncLoader(*this, io);
}

std::uint64_t Mesh::get_data_size() const
{
    // Data in client memory is not counted, so a mesh without buffers reports 0.
    std::uint64_t size = 0;
    if (vertex_buffer_)
        size += vertex_buffer_->get_size();
    if (index_buffer_)
        size += index_buffer_->get_size();
    return size;
}

void Mesh::unload()
{
    // Noted before the buffers go, so that a mesh switched to client memory by use_buffers(false)
    // stays there when it is filled again.
    const bool had_buffers = vertex_buffer_ || index_buffer_;
    delete_buffers();
    // Also withdraws the vertices from the fixed-function arrays.
    vertices_.reset(vertices_.get_format());
    batches_.clear();
    spare_batch_.reset();
    has_indices_ = false;
    max_index_ = 0;
    if (had_buffers)
        buffers_pending_ = true;
}

} // namespace Qor::GL
