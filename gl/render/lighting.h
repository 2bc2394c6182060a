#ifndef QOR_GL_RENDER_LIGHTING_H_
#define QOR_GL_RENDER_LIGHTING_H_

#include "core/noncopyable.h"
#include "datafile/objectloader.h"
#include "gl/bindable.h"
#include "gl/color.h"
#include "linal/vector.h"

#include <memory>
#include <vector>

namespace Qor::GL {

class Light;
class Matrix;
class ProgramData;

// The light environment of a scene: ambient colour, sky colour and zenith, horizon angle,
// exponential fog and numbered lights, which it does not own unless it loaded them. Shaders get
// it as uniforms through update_shader_data; bind puts it into fixed-function lighting and fog.
// Colours are linear, never decoded from sRGB.
class Lighting : public Bindable<Lighting>, private NonCopyable {
public:
    // Colours take alpha 1; "horizon_angle" takes degrees; "light" takes a light number below
    // 256 (std::out_of_range "Lighting::Loader::light" otherwise) and the light's statements.
    class Loader : public DataFile::ObjectLoader<Lighting> {
    public:
        explicit Loader(Lighting &lighting);

    private:
        void ambient(float r, float g, float b);
        void sky_color(float r, float g, float b);
        void zenith_direction(float x, float y, float z);
        void horizon_angle(float degrees);
        void fog_color(float r, float g, float b);
        void fog_density(float density);
        void fog_half_distance(float distance);
        void light(unsigned index);
    };

    static constexpr unsigned max_loaded_lights = 256;

    Lighting();
    // Unbinds when bound, then deletes the lights it loaded.
    ~Lighting();

    // These change what shaders get next and what the next bind writes; a bound lighting is
    // not written again.
    void set_ambient(const Color &c) { ambient_ = c; }
    void set_sky_color(const Color &c) { sky_color_ = c; }
    // World coordinates, kept as given.
    void set_zenith_direction(const LinAl::Vector3 &d) { zenith_direction_ = d; }
    // Radians.
    void set_horizon_angle(float angle) { horizon_angle_ = angle; }
    void set_fog_color(const Color &c) { fog_color_ = c; }
    // 0 for no fog; std::invalid_argument "Lighting::set_fog_density" below 0.
    void set_fog_density(float density);
    // The density at which fog reaches half strength at that distance.
    void set_fog_half_distance(float distance);

    const Color &get_ambient() const { return ambient_; }
    const Color &get_sky_color() const { return sky_color_; }
    const LinAl::Vector3 &get_zenith_direction() const { return zenith_direction_; }
    float get_horizon_angle() const { return horizon_angle_; }
    const Color &get_fog_color() const { return fog_color_; }
    float get_fog_density() const { return fog_density_; }

    // The bound lighting binds the light to its GL light at once. No limit on the number here;
    // bind checks it.
    void attach(unsigned index, const Light &light);
    // Nothing for a number beyond those attached.
    void detach(unsigned index);
    // Null for a number beyond those attached.
    const Light *get_attached_light(unsigned index) const;
    unsigned get_n_lights() const { return static_cast<unsigned>(lights_.size()); }

    // "ambient_color", "sky_color", "eye_zenith_dir" (the zenith turned by view, the matrix
    // from world to eye coordinates), "horizon_limit", "fog_color", "fog_density",
    // "eye_sky_dir" (the same as the zenith), then each light's "light_sources[i]" values.
    void update_shader_data(ProgramData &data, const Matrix &view) const;

    // Fixed-function lighting and fog. Bound again, it writes only the positions and spot
    // directions of lights last written under another model-view matrix. Needs
    // GL_QOR_legacy_features; invalid_operation "Lighting::bind" when there are more light
    // numbers than GL lights.
    void bind() const;
    static void unbind();

private:
    void bind_lights() const;

    Color ambient_{0.2f, 0.2f, 0.2f, 1};
    Color sky_color_{1, 1, 1, 1};
    LinAl::Vector3 zenith_direction_{0.0f, 0.0f, 1.0f};
    float horizon_angle_ = 0;
    Color fog_color_{0, 0, 0, 0};
    float fog_density_ = 0;
    std::vector<const Light *> lights_;
    std::vector<std::unique_ptr<Light>> owned_lights_;
};

} // namespace Qor::GL

#endif
