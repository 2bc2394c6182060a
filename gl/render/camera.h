#ifndef QOR_GL_RENDER_CAMERA_H_
#define QOR_GL_RENDER_CAMERA_H_

#include "datafile/objectloader.h"
#include "gl/matrix.h"
#include "gl/render/placeable.h"
#include "linal/vector.h"

namespace Qor::GL {

// A view volume, perspective or orthographic, with an off-axis shift and an image rotation,
// seen from a position along a look direction with an up direction. The placement (the
// Placeable matrix) is the camera's object matrix; the view matrix is its inverse. A setter
// that the projection refuses (std::invalid_argument of the matrix factory) changes nothing, nor
// does one given a value that is not finite or that makes a matrix overflow
// (std::invalid_argument naming the setter).
class Camera : public Placeable {
public:
    // Camera files: "field_of_view" takes degrees.
    class Loader : public DataFile::ObjectLoader<Camera> {
    public:
        explicit Loader(Camera &camera);

    private:
        void aspect_ratio(float ratio);
        void depth_clip(float near, float far);
        void field_of_view(float degrees);
        void look_at(float x, float y, float z);
        void look_direction(float x, float y, float z);
        void orthographic(float width, float height);
        void position(float x, float y, float z);
        void up_direction(float x, float y, float z);
    };

    // Perspective of a quarter turn vertically, aspect 4:3, depth 0.1 to 10, at the origin
    // looking along -Z with Y up.
    Camera();

    // Radians, below a half turn; 0 selects the orthographic projection.
    // std::invalid_argument "Camera::set_field_of_view" for a negative angle or a half turn and
    // more.
    void set_field_of_view(float angle);
    // The aspect follows width / height unless width is 0.
    void set_orthographic(float width, float height);
    void set_aspect_ratio(float ratio);
    void set_depth_clip(float near, float far);
    // In half-widths and half-heights of the view volume.
    void set_frustum_axis(float x, float y);
    // Radians, about the view axis.
    void set_frustum_rotation(float angle);
    // Takes the other camera's kind of projection, field of view, depth clip and, when it is
    // orthographic, its height and aspect ratio; a perspective camera's aspect ratio comes
    // from its view, so it stays, as do the off-axis shift and the image rotation.
    void copy_projection(const Camera &other);

    void set_position(const LinAl::Vector3 &position);
    // Directions of any finite length are taken, huge ones too; one too short to normalise, or
    // one along the other direction, keeps the previous one.
    void set_look_direction(const LinAl::Vector3 &direction);
    void look_at(const LinAl::Vector3 &point);
    void set_up_direction(const LinAl::Vector3 &direction);
    // Position from column 3, look direction from -column 2, up direction from column 1, the
    // directions taken as by the setters above.
    void set_object_matrix(const Matrix &matrix);
    void set_matrix(const Matrix &matrix) override { set_object_matrix(matrix); }

    float get_field_of_view() const { return field_of_view_; }
    float get_orthographic_height() const { return ortho_height_; }
    float get_aspect_ratio() const { return aspect_ratio_; }
    float get_near_clip() const { return near_clip_; }
    float get_far_clip() const { return far_clip_; }
    float get_frustum_axis_x() const { return axis_shift_x_; }
    float get_frustum_axis_y() const { return axis_shift_y_; }
    float get_frustum_rotation() const { return image_rotation_; }
    const LinAl::Vector3 &get_position() const { return position_; }
    const LinAl::Vector3 &get_look_direction() const { return look_direction_; }
    const LinAl::Vector3 &get_up_direction() const { return up_direction_; }
    // World to eye coordinates.
    const Matrix &get_view_matrix() const { return view_transform_; }
    // Eye to clip coordinates.
    const Matrix &get_projection_matrix() const { return projection_transform_; }

    // A world point to normalised device coordinates.
    LinAl::Vector3 project(const LinAl::Vector4 &point) const;
    LinAl::Vector3 project(const LinAl::Vector3 &point) const;
    // Normalised device coordinates back to the world; the w of the result is that of the
    // argument. LinAl::not_invertible when the projection has no inverse.
    LinAl::Vector4 unproject(const LinAl::Vector4 &point) const;
    LinAl::Vector3 unproject(const LinAl::Vector3 &point) const;

    // Loads the projection and view matrices into the legacy GL matrix stacks.
    void apply() const;

private:
    struct Volume {
        float field_of_view;
        float ortho_height;
        float aspect_ratio;
        float near_clip;
        float far_clip;
        float axis_shift_x;
        float axis_shift_y;
        float image_rotation;
    };

    Volume get_volume() const;
    // Computes the projection of the volume, then takes both; operation names the refusal.
    void set_volume(const Volume &volume, const char *operation);
    // Whether the look and up directions, each of unit length or zero, give a frame.
    static bool is_frame(const LinAl::Vector3 &look, const LinAl::Vector3 &up);
    // Takes the directions when they give a frame; std::invalid_argument naming the operation
    // when one is not finite or the matrices would overflow.
    void set_frame(const LinAl::Vector3 &look, const LinAl::Vector3 &up, const char *operation);
    // Takes the position and the unit directions with the object and view matrices they give;
    // false, changing nothing, when the view matrix would not be finite.
    bool place(const LinAl::Vector3 &position, const LinAl::Vector3 &look,
               const LinAl::Vector3 &up);

    float field_of_view_;
    float ortho_height_ = 0;
    float aspect_ratio_ = 4.0f / 3.0f;
    float near_clip_ = 0.1f;
    float far_clip_ = 10;
    float axis_shift_x_ = 0;
    float axis_shift_y_ = 0;
    float image_rotation_ = 0;
    LinAl::Vector3 position_;
    LinAl::Vector3 look_direction_{0.0f, 0.0f, -1.0f};
    LinAl::Vector3 up_direction_{0.0f, 1.0f, 0.0f};
    Matrix view_transform_;
    Matrix projection_transform_;
};

} // namespace Qor::GL

#endif
