/*
 * Keeps a pair of matrices for each link index of one armature and turns links about their base
 * points. Setting the armature sizes the table; a rotation then updates the link's own matrix and
 * combines it with the parent's matrix as it stands at that moment, without touching any children.
 * The file loaders go through these same two operations.
 */
#include "gl/animation/pose.h"

#include "datafile/collection.h"
#include "gl/animation/armature.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/render/direction.h"

#include <cmath>
#include <stdexcept>

namespace Qor::GL {

Pose::Pose(const Armature &armature)
{
    set_armature(armature);
}

void Pose::set_armature(const Armature &armature)
{
    if (armature_)
        throw invalid_operation("Pose::set_armature");
    // Sized by the largest index, not by the number of links: links 0, 1 and 4 give five entries.
    links_.resize(armature.get_max_link_index() + 1u);
    armature_ = &armature;
}

void Pose::rotate_link(unsigned index, float angle, const LinAl::Vector3 &axis)
{
    const char *const operation = "Pose::rotate_link";
    // Without an armature the table is empty, so every index is refused here and armature_ is set
    // below.
    if (index >= links_.size())
        throw std::out_of_range(operation);
    if (!std::isfinite(angle))
        throw std::invalid_argument(operation);
    const LinAl::Vector3 unit_axis = normalize_direction(axis, operation);
    const Armature::Link &link = armature_->get_link(index);
    // A copy is turned, and the entry is written only after the checks and the lookup have passed.
    Matrix local = links_[index].local_matrix;
    local.rotate(angle, unit_axis);
    // Move back what the rotation moved the base point by, so the base stays in place.
    const LinAl::Vector3 &base = link.get_base();
    const LinAl::Vector4 moved = local * LinAl::Vector4(base.x(), base.y(), base.z(), 1.0f);
    // For a base of (1, 0, 0) and a first quarter turn about Z, moved is (0, 1, 0) and the
    // correction (1, -1, 0).
    local = Matrix::translation(base - LinAl::Vector3(moved.x(), moved.y(), moved.z())) * local;

    LinkMatrices &entry = links_[index];
    entry.local_matrix = local;
    // A root link's matrix is its own rotation, so turning a root moves its children too.
    if (const Armature::Link *parent = link.get_parent())
        entry.matrix = links_[parent->get_index()].matrix * local;
    else
        entry.matrix = local;
}

const Matrix &Pose::get_link_matrix(unsigned index) const
{
    if (index >= links_.size())
        throw std::out_of_range("Pose::get_link_matrix");
    return links_[index].matrix;
}

Pose::Loader::Loader(Pose &pose)
    : DataFile::CollectionObjectLoader<Pose>(pose)
{
    bind();
}

Pose::Loader::Loader(Pose &pose, DataFile::Collection &collection)
    : DataFile::CollectionObjectLoader<Pose>(pose, collection)
{
    bind();
}

void Pose::Loader::bind()
{
    add("armature", &Loader::armature);
    add("link", &Loader::link);
}

void Pose::Loader::armature(const std::string &name)
{
    obj->set_armature(get_collection().get<Armature>(name));
}

void Pose::Loader::link(const std::string &name)
{
    if (!obj->armature_)
        throw std::logic_error("Armature must be specified first");
    LinkLoader loader(*obj, obj->armature_->get_link(name).get_index());
    load_sub(loader);
}

Pose::LinkLoader::LinkLoader(Pose &pose, unsigned index)
    : DataFile::ObjectLoader<Pose>(pose)
    , index_(index)
{
    add("rotation", &LinkLoader::rotation);
}

void Pose::LinkLoader::rotation(float angle, float x, float y, float z)
{
    obj->rotate_link(index_, angle, LinAl::Vector3(x, y, z));
}

} // namespace Qor::GL
