#ifndef QOR_GL_ANIMATION_POSE_H_
#define QOR_GL_ANIMATION_POSE_H_

#include "datafile/collectionobjectloader.h"
#include "datafile/objectloader.h"
#include "gl/matrix.h"
#include "linal/vector.h"

#include <string>
#include <vector>

namespace Qor::GL {

class Armature;

// One posture of an armature: per link index the link's accumulated rotation about its base
// point and its matrix, which puts that rotation after its parent's matrix. A link's matrix
// takes its parent's rotations into account only when the parent was rotated first.
class Pose {
public:
    struct LinkMatrices {
        Matrix matrix;
        Matrix local_matrix;
    };

    // "armature" names an item of the collection and comes before any "link".
    class Loader : public DataFile::CollectionObjectLoader<Pose> {
    public:
        explicit Loader(Pose &pose);
        Loader(Pose &pose, DataFile::Collection &collection);

    private:
        void bind();
        void armature(const std::string &name);
        void link(const std::string &name);
    };

    // The rotations of one link; angles in radians.
    class LinkLoader : public DataFile::ObjectLoader<Pose> {
    public:
        LinkLoader(Pose &pose, unsigned index);

    private:
        void rotation(float angle, float x, float y, float z);

        unsigned index_;
    };

    Pose() = default;
    explicit Pose(const Armature &armature);

    // Once only: GL::invalid_operation "Pose::set_armature" when the pose has one. Every link
    // index gets an entry, at the identity.
    void set_armature(const Armature &armature);
    const Armature *get_armature() const { return armature_; }

    // Turns the link about its base point after its earlier rotations; std::out_of_range
    // "Pose::rotate_link" for an index without an entry, std::invalid_argument for an angle
    // that is not finite or an axis without a direction, key_error when no link carries it.
    void rotate_link(unsigned index, float angle, const LinAl::Vector3 &axis);

    // std::out_of_range "Pose::get_link_matrix" for an index without an entry.
    const Matrix &get_link_matrix(unsigned index) const;

private:
    const Armature *armature_ = nullptr;
    std::vector<LinkMatrices> links_;
};

} // namespace Qor::GL

#endif
