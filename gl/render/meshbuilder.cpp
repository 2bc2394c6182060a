/*
 * Turns primitives into batches of a mesh. The base class gets the mesh's own vertex array to
 * build into, while indices gather in one batch from begin_ until end_ adds it to the mesh.
 */
#include "gl/render/meshbuilder.h"

#include "gl/render/mesh.h"

namespace Qor::GL {

MeshBuilder::MeshBuilder(Mesh &mesh)
    : PrimitiveBuilder(mesh.get_vertices())
    , mesh_(mesh)
{}

void MeshBuilder::offset_to_end()
{
    offset(mesh_.get_n_vertices());
}

void MeshBuilder::begin_()
{
    // Assigned over the previous primitive's, so that its storage serves again.
    if (batch_)
        *batch_ = Batch(get_type());
    else
        batch_.emplace(get_type());
}

void MeshBuilder::element_(unsigned index)
{
    batch_->append(index);
}

void MeshBuilder::end_()
{
    mesh_.add_batch(*batch_);
}

void MeshBuilder::textured_rects_(const TexturedRect *rects, unsigned count)
{
    // Must be read before append_corners adds vertices, to number the first new corner.
    const unsigned first = mesh_.get_n_vertices();
    if (append_corners(rects, count))
        mesh_.add_primitives(TRIANGLE_STRIP, first, 4, count);
    else
        PrimitiveBuilder::textured_rects_(rects, count);
}

} // namespace Qor::GL
