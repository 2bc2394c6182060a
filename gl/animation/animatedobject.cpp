/*
 * Gives an object instance its own placement statements and its own uniform data. The loader's
 * statements each build a matrix and pass it to one multiply step, which checks the product before
 * storing it. Whether uniforms are accepted is settled in the constructor, which creates the
 * program data only for an object whose first technique has shaders. Uniforms and pose matrices
 * are written into that data, and setup_render hands it to the renderer after the instance's own
 * setup.
 */
#include "gl/animation/animatedobject.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/programdata.h"
#include "gl/render/direction.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/render/technique.h"
#include "gl/render/transform.h"
#include "linal/vector.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace Qor::GL {

AnimatedObject::Loader::Loader(AnimatedObject &object)
    : DataFile::DerivedObjectLoader<AnimatedObject, ObjectInstance::Loader>(object)
{
    add("position", &Loader::position);
    add("rotation", &Loader::rotation);
    // The same keyword is registered twice, and the number of arguments tells the two forms apart.
    add("scale", &Loader::scale);
    add("scale", &Loader::scale_uniform);
}

void AnimatedObject::Loader::position(float x, float y, float z)
{
    multiply(Matrix::translation(LinAl::Vector3(x, y, z)), "AnimatedObject::Loader::position");
}

void AnimatedObject::Loader::rotation(float angle, float x, float y, float z)
{
    const char *const operation = "AnimatedObject::Loader::rotation";
    // Normalising comes first, so an axis without a direction is refused before the placement is
    // touched.
    const LinAl::Vector3 axis = normalize_direction(LinAl::Vector3(x, y, z), operation);
    multiply(Matrix::rotation(Transform::degrees_to_radians(angle), axis), operation);
}

void AnimatedObject::Loader::scale(float x, float y, float z)
{
    multiply(Matrix::scaling(LinAl::Vector3(x, y, z)), "AnimatedObject::Loader::scale");
}

void AnimatedObject::Loader::scale_uniform(float s)
{
    // Going through the three-factor form means that an error names "scale", the keyword in the
    // file.
    scale(s, s, s);
}

void AnimatedObject::Loader::multiply(const Matrix &m, const char *operation)
{
    // The product is built in a copy, so a refused statement leaves the object's placement as it
    // was.
    Matrix placement = obj->get_matrix();
    placement *= m;
    // Values that are not finite, and finite ones whose product leaves the range of float.
    if (!LinAl::is_finite(placement))
        throw std::invalid_argument(operation);
    obj->set_matrix(placement);
}

AnimatedObject::AnimatedObject(const Object &object)
    : ObjectInstance(object)
{
    // Decided once: a technique given to the object later does not add shader data to this
    // instance.
    if (const Technique *technique = object.get_technique(0); technique && technique->has_shaders())
        shader_data_ = std::make_unique<ProgramData>();
}

// Defined here, where ProgramData is a complete type, as the unique_ptr needs to delete it. The
// header only declares that class.
AnimatedObject::~AnimatedObject() = default;

ProgramData &AnimatedObject::get_shader_data()
{
    if (!shader_data_)
        throw invalid_operation("AnimatedObject::get_shader_data");
    return *shader_data_;
}

const ProgramData &AnimatedObject::get_shader_data() const
{
    // The cast is harmless because the non-const overload changes no member. It keeps the check in
    // one place.
    return const_cast<AnimatedObject *>(this)->get_shader_data();
}

void AnimatedObject::set_uniform(const std::string &name, const KeyFrame::AnimatedUniform &value)
{
    const char *const operation = "AnimatedObject::set_uniform";
    if (!shader_data_)
        throw invalid_operation(operation);
    const float *v = value.values;
    // The size picks the uniform's type and how many of the values are read.
    switch (value.size) {
    case 1: shader_data_->uniform(name, v[0]); break;
    case 2: shader_data_->uniform(name, v[0], v[1]); break;
    case 3: shader_data_->uniform(name, LinAl::Vector3(v[0], v[1], v[2])); break;
    case 4: shader_data_->uniform(name, v[0], v[1], v[2], v[3]); break;
    default: throw std::invalid_argument(operation);
    }
}

void AnimatedObject::set_pose_matrix(unsigned link, const Matrix &m)
{
    if (!shader_data_)
        return;
    // Sixteen floats per matrix: link 2 starts at 32 and grows the array to 48. The resize fills
    // skipped links with zeros, and a lower link set later finds its room already there.
    const std::size_t start = 16 * std::size_t{link};
    if (start >= pose_data_.size())
        pose_data_.resize(start + 16);
    std::copy(m.data(), m.data() + 16, pose_data_.begin() + static_cast<std::ptrdiff_t>(start));
    // The whole array is passed on every call, so setting many links costs a copy each time.
    shader_data_->uniform_matrix4_array("pose", static_cast<unsigned>(pose_data_.size() / 16),
                                        pose_data_.data());
}

void AnimatedObject::setup_render(Renderer &renderer, const Tag &tag) const
{
    ObjectInstance::setup_render(renderer, tag);
    if (shader_data_)
        renderer.add_shader_data(*shader_data_);
}

} // namespace Qor::GL
