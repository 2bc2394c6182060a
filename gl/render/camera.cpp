/*
 * Maintains a camera as two independent halves: a view volume that yields the projection matrix,
 * and a placement that yields the object matrix and its inverse, the view matrix. Volume setters
 * edit a copy of the parameters and pass it to set_volume(), while placement setters end in
 * place(). Both compute into locals and store only a finite result, so parameters and matrices
 * stay in step. The stored look and up directions are kept at unit length and never parallel,
 * which place() relies on. The loader's handlers go through the same public setters, and apply()
 * hands the finished matrices to GL.
 */
#include "gl/render/camera.h"

#include "gl/matrixstack.h"
#include "gl/render/direction.h"
#include "linal/matrix.h"

#include <cmath>
#include <concepts>
#include <numbers>
#include <stdexcept>

namespace Qor::GL {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;

Matrix projection_of(float field_of_view, float ortho_height, float aspect_ratio, float near_clip,
                     float far_clip, float shift_x, float shift_y, float rotation)
{
    // The extent is measured on the near plane: a field of view of pi/4 and a near clip of 0.1
    // give a half height of tan(pi/8) * 0.1, about 0.0414. An orthographic volume has the same
    // size at every depth, so its height is used directly.
    const float half_height =
        field_of_view == 0 ? ortho_height / 2 : std::tan(field_of_view / 2) * near_clip;
    const float half_width = aspect_ratio * half_height;
    // A shift of 0 centres the volume on the axis. A shift of 1 moves it by half its width, with
    // left at 0 and right at 2 * half_width.
    const float left = (shift_x - 1) * half_width;
    const float right = (shift_x + 1) * half_width;
    const float bottom = (shift_y - 1) * half_height;
    const float top = (shift_y + 1) * half_height;
    const Matrix volume = field_of_view > 0
                              ? Matrix::frustum(left, right, bottom, top, near_clip, far_clip)
                              : Matrix::ortho(left, right, bottom, top, near_clip, far_clip);
    Matrix projection = Matrix::rotation(rotation, LinAl::Vector3(0.0f, 0.0f, 1.0f));
    projection *= volume;
    return projection;
}

LinAl::Vector4 with_w(const LinAl::Vector3 &v, float w)
{
    return LinAl::Vector4(v.x(), v.y(), v.z(), w);
}

template <std::floating_point... T>
void require_finite(const char *operation, T... values)
{
    if (!LinAl::is_finite(values...))
        throw std::invalid_argument(operation);
}

// The unit direction of v, also when it is huge; zero when v is too short to tell one by.
// std::invalid_argument naming the operation when v is not finite (its squared length is then
// not 0 either).
LinAl::Vector3 unit_or_zero(const LinAl::Vector3 &v, const char *operation)
{
    // A zero result makes is_frame() false later, so the caller keeps its previous directions
    // instead of dividing by zero.
    if (LinAl::dot(v, v) == 0)
        return LinAl::Vector3();
    return normalize_direction(v, operation);
}

} // namespace

// ---- loader ----

Camera::Loader::Loader(Camera &camera)
    : ObjectLoader<Camera>(camera)
{
    add("aspect_ratio", &Loader::aspect_ratio);
    add("depth_clip", &Loader::depth_clip);
    add("field_of_view", &Loader::field_of_view);
    add("look_at", &Loader::look_at);
    add("look_direction", &Loader::look_direction);
    add("orthographic", &Loader::orthographic);
    add("position", &Loader::position);
    add("up_direction", &Loader::up_direction);
}

void Camera::Loader::aspect_ratio(float ratio)
{
    obj->set_aspect_ratio(ratio);
}

void Camera::Loader::depth_clip(float near, float far)
{
    obj->set_depth_clip(near, far);
}

void Camera::Loader::field_of_view(float degrees)
{
    // The setter works in radians, so 90 becomes about 1.5708. The division runs in double and is
    // rounded to float only once.
    obj->set_field_of_view(static_cast<float>(degrees / degrees_per_radian));
}

void Camera::Loader::look_at(float x, float y, float z)
{
    // The direction is taken from the position held at this moment; a position set afterwards does
    // not turn the camera back to the point.
    obj->look_at(LinAl::Vector3(x, y, z));
}

void Camera::Loader::look_direction(float x, float y, float z)
{
    obj->set_look_direction(LinAl::Vector3(x, y, z));
}

void Camera::Loader::orthographic(float width, float height)
{
    obj->set_orthographic(width, height);
}

void Camera::Loader::position(float x, float y, float z)
{
    obj->set_position(LinAl::Vector3(x, y, z));
}

void Camera::Loader::up_direction(float x, float y, float z)
{
    obj->set_up_direction(LinAl::Vector3(x, y, z));
}

// ---- camera ----

Camera::Camera()
    : field_of_view_(std::numbers::pi_v<float> / 4)
{
    // The member initialisers supply only parameters; these two calls derive the matrices from
    // them.
    set_volume(get_volume(), "Camera::Camera");
    place(position_, look_direction_, up_direction_);
}

Camera::Volume Camera::get_volume() const
{
    // The order must match the fields of Volume. All of them are floats, so a swapped pair would
    // still compile.
    return Volume{field_of_view_, ortho_height_, aspect_ratio_, near_clip_,
                  far_clip_,      axis_shift_x_, axis_shift_y_, image_rotation_};
}

void Camera::set_volume(const Volume &v, const char *operation)
{
    // Computed before any member is touched, so an exception from the matrix factory leaves the
    // camera as it was.
    const Matrix projection =
        projection_of(v.field_of_view, v.ortho_height, v.aspect_ratio, v.near_clip, v.far_clip,
                      v.axis_shift_x, v.axis_shift_y, v.image_rotation);
    // Finite values may still overflow in the matrix.
    if (!LinAl::is_finite(projection))
        throw std::invalid_argument(operation);
    projection_transform_ = projection;
    field_of_view_ = v.field_of_view;
    ortho_height_ = v.ortho_height;
    aspect_ratio_ = v.aspect_ratio;
    near_clip_ = v.near_clip;
    far_clip_ = v.far_clip;
    axis_shift_x_ = v.axis_shift_x;
    axis_shift_y_ = v.axis_shift_y;
    image_rotation_ = v.image_rotation;
}

// The range test is negated so that NaN, which fails both comparisons, is refused as well.
void Camera::set_field_of_view(float angle)
{
    // Beyond these the volume turns inside out.
    if (!(angle >= 0 && angle < std::numbers::pi_v<float>))
        throw std::invalid_argument("Camera::set_field_of_view");
    // The orthographic height stays in the copy, so a later angle of 0 returns to the last one
    // set.
    Volume v = get_volume();
    v.field_of_view = angle;
    set_volume(v, "Camera::set_field_of_view");
}

void Camera::set_orthographic(float width, float height)
{
    require_finite("Camera::set_orthographic", width, height);
    Volume v = get_volume();
    // Zero is the only mark of an orthographic camera; projection_of() and copy_projection() both
    // test for it.
    v.field_of_view = 0;
    v.ortho_height = height;
    // A size of 8 x 6 gives an aspect of 1.333. A width of 0 leaves the old ratio, and the width
    // then follows from the height.
    if (width != 0)
        v.aspect_ratio = width / height;
    set_volume(v, "Camera::set_orthographic");
}

void Camera::set_aspect_ratio(float ratio)
{
    require_finite("Camera::set_aspect_ratio", ratio);
    Volume v = get_volume();
    v.aspect_ratio = ratio;
    set_volume(v, "Camera::set_aspect_ratio");
}

void Camera::set_depth_clip(float near, float far)
{
    require_finite("Camera::set_depth_clip", near, far);
    Volume v = get_volume();
    // In perspective the near plane's extent scales with near_clip, so changing it keeps the angle
    // of view.
    v.near_clip = near;
    v.far_clip = far;
    set_volume(v, "Camera::set_depth_clip");
}

void Camera::set_frustum_axis(float x, float y)
{
    require_finite("Camera::set_frustum_axis", x, y);
    Volume v = get_volume();
    v.axis_shift_x = x;
    v.axis_shift_y = y;
    set_volume(v, "Camera::set_frustum_axis");
}

void Camera::set_frustum_rotation(float angle)
{
    require_finite("Camera::set_frustum_rotation", angle);
    Volume v = get_volume();
    v.image_rotation = angle;
    set_volume(v, "Camera::set_frustum_rotation");
}

void Camera::copy_projection(const Camera &other)
{
    Volume v = get_volume();
    v.field_of_view = other.field_of_view_;
    // For a perspective source this camera keeps its own orthographic height too, ready for a
    // later switch.
    if (other.field_of_view_ == 0) {
        v.ortho_height = other.ortho_height_;
        v.aspect_ratio = other.aspect_ratio_;
    }
    v.near_clip = other.near_clip_;
    v.far_clip = other.far_clip_;
    set_volume(v, "Camera::copy_projection");
}

void Camera::set_position(const LinAl::Vector3 &position)
{
    if (!LinAl::is_finite(position) || !place(position, look_direction_, up_direction_))
        throw std::invalid_argument("Camera::set_position");
}

// The cross product of two unit vectors is as long as the sine of their angle, so it vanishes when
// they are parallel, opposite or when one is zero. There is no tolerance: nearly parallel
// directions still count as a frame.
bool Camera::is_frame(const LinAl::Vector3 &look, const LinAl::Vector3 &up)
{
    return LinAl::length(LinAl::cross(look, up)) > 0;
}

void Camera::set_frame(const LinAl::Vector3 &look, const LinAl::Vector3 &up, const char *operation)
{
    // Both vectors are checked before the frame test, so a direction that is not finite throws
    // rather than being ignored.
    const LinAl::Vector3 unit_look = unit_or_zero(look, operation);
    const LinAl::Vector3 unit_up = unit_or_zero(up, operation);
    // Directions that give no frame keep the previous ones.
    if (is_frame(unit_look, unit_up) && !place(position_, unit_look, unit_up))
        throw std::invalid_argument(operation);
}

// With up at +Y, a direction of (0, 5, 0) becomes (0, 1, 0), is parallel to up and is dropped. To
// look straight up, change the up direction first.
void Camera::set_look_direction(const LinAl::Vector3 &direction)
{
    set_frame(direction, up_direction_, "Camera::set_look_direction");
}

// From (0, 0, 5) towards (0, 0, 1) the halved difference is (0, 0, -2), which normalises to (0, 0,
// -1). A point equal to the position gives zero and keeps the old direction.
void Camera::look_at(const LinAl::Vector3 &point)
{
    // Halved, so that the difference of two finite points cannot overflow.
    set_frame(point * 0.5f - position_ * 0.5f, up_direction_, "Camera::look_at");
}

void Camera::set_up_direction(const LinAl::Vector3 &direction)
{
    set_frame(look_direction_, direction, "Camera::set_up_direction");
}

void Camera::set_object_matrix(const Matrix &matrix)
{
    // Column 0 is not read: place() rebuilds the right axis from the other two, so scale, shear
    // and mirroring in the given matrix are lost.
    const LinAl::Vector4 up = matrix.column(1);
    const LinAl::Vector4 back = matrix.column(2);
    const LinAl::Vector4 column = matrix.column(3);
    const LinAl::Vector3 position(column.x(), column.y(), column.z());
    const LinAl::Vector3 look(-back.x(), -back.y(), -back.z());
    const LinAl::Vector3 up_direction(up.x(), up.y(), up.z());
    const char *const operation = "Camera::set_object_matrix";
    if (!LinAl::is_finite(position))
        throw std::invalid_argument(operation);
    const LinAl::Vector3 unit_look = unit_or_zero(look, operation);
    const LinAl::Vector3 unit_up = unit_or_zero(up_direction, operation);
    // Axes that give no frame keep the previous ones.
    if (is_frame(unit_look, unit_up) && place(position, unit_look, unit_up))
        return;
    // The new position is taken even though the directions are not.
    if (!place(position, look_direction_, up_direction_))
        throw std::invalid_argument(operation);
}

bool Camera::place(const LinAl::Vector3 &position, const LinAl::Vector3 &look,
                   const LinAl::Vector3 &up)
{
    // Callers must have made sure of a frame, or this would normalise a zero vector. For look (0,
    // 0, -1) and up (0, 1, 0) it gives right (1, 0, 0).
    const LinAl::Vector3 right = LinAl::normalize(LinAl::cross(look, up));
    // Right and look are perpendicular unit vectors, so this needs no normalising. It replaces an
    // up direction that leans towards the look direction.
    const LinAl::Vector3 true_up = LinAl::cross(right, look);
    Matrix object;
    for (unsigned r = 0; r < 3; ++r) {
        object(r, 0) = right[r];
        object(r, 1) = true_up[r];
        // The camera looks along its own -Z, so its third axis points backwards;
        // set_object_matrix() negates the column again.
        object(r, 2) = -look[r];
        object(r, 3) = position[r];
    }
    // A frame of unit axes always inverts, but a huge position may overflow in the inverse.
    const Matrix view = LinAl::invert(static_cast<const Matrix::Base &>(object));
    if (!LinAl::is_finite(view))
        return false;
    position_ = position;
    look_direction_ = look;
    // Stored as given, not as true_up, so later turns start from the caller's up direction. It can
    // therefore differ from column 1 of the matrix.
    up_direction_ = up;
    view_transform_ = view;
    // The inherited matrix must change together with view_transform_, since unproject() uses one
    // and project() the other.
    matrix = object;
    return true;
}

LinAl::Vector3 Camera::project(const LinAl::Vector4 &point) const
{
    // Under perspective the point must not lie in the plane through the eye, where w is 0 and the
    // division has no finite result.
    const LinAl::Vector4 clip = projection_transform_ * (view_transform_ * point);
    return LinAl::Vector3(clip.x() / clip.w(), clip.y() / clip.w(), clip.z() / clip.w());
}

LinAl::Vector3 Camera::project(const LinAl::Vector3 &point) const
{
    // A w of 1 makes the vector a location, so the camera's position counts.
    return project(with_w(point, 1));
}

LinAl::Vector4 Camera::unproject(const LinAl::Vector4 &point) const
{
    // The inverse is not stored but computed on each call, which matters when many points are
    // converted.
    const LinAl::Vector4 eye =
        LinAl::invert(static_cast<const Matrix::Base &>(projection_transform_)) * point;
    // The division by w must come first, to get a true eye position. The object matrix then leads
    // from eye to world without inverting the view.
    return matrix *
           LinAl::Vector4(eye.x() / eye.w(), eye.y() / eye.w(), eye.z() / eye.w(), point.w());
}

LinAl::Vector3 Camera::unproject(const LinAl::Vector3 &point) const
{
    const LinAl::Vector4 world = unproject(with_w(point, 1));
    return LinAl::Vector3(world.x(), world.y(), world.z());
}

void Camera::apply() const
{
    // The setters do not touch these stacks, so later camera changes reach GL only through another
    // call. The modelview stack receives the view alone; object transforms have to be multiplied
    // on afterwards.
    MatrixStack::projection().load(projection_transform_);
    MatrixStack::modelview().load(view_transform_);
}

} // namespace Qor::GL
