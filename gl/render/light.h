#ifndef QOR_GL_RENDER_LIGHT_H_
#define QOR_GL_RENDER_LIGHT_H_

#include "datafile/objectloader.h"
#include "gl/color.h"
#include "gl/render/placeable.h"
#include "linal/vector.h"

namespace Qor::GL {

class LightUnit;
class ProgramData;

// One light source: directional when its position's w is 0 (x, y, z then point towards it),
// else positional, with an optional spot cone and attenuation. Shaders get its position and
// colours as "light_sources[i]" uniforms; the fixed-function path puts it into numbered GL
// lights, which it keeps up to date when changed. Its placement follows position and
// direction, and setting the placement moves and turns the light.
class Light : public Placeable {
public:
    // Colours take alpha 1 and are used as written; "spot_cutoff" takes degrees.
    // std::invalid_argument "Light::Loader::attenuation" for a negative factor.
    class Loader : public DataFile::ObjectLoader<Light> {
    public:
        explicit Loader(Light &light);

    private:
        void diffuse(float r, float g, float b);
        void specular(float r, float g, float b);
        void position(float x, float y, float z, float w);
        void spot_direction(float x, float y, float z);
        void spot_exponent(float e);
        void spot_cutoff(float degrees);
        void attenuation(float constant, float linear, float quadratic);
    };

    Light();
    // A copy occupies no GL light.
    Light(const Light &other) = default;
    // Changes every parameter, passed on to the GL lights that hold this one.
    Light &operator=(const Light &other);
    // Frees every GL light that holds it.
    ~Light() override;

    void set_diffuse(const Color &c);
    void set_specular(const Color &c);
    // std::invalid_argument "Light::set_position" for a position that is not finite, and for a
    // directional light (w 0) without a direction.
    void set_position(const LinAl::Vector4 &p);
    // Normalised; std::invalid_argument "Light::set_spot_direction" for a vector without a
    // direction.
    void set_spot_direction(const LinAl::Vector3 &d);
    // std::invalid_argument "Light::set_spot_exponent" outside 0 to 128.
    void set_spot_exponent(float e);
    // In radians: 0 to pi/2, or pi for no cone; std::invalid_argument "Light::set_spot_cutoff"
    // otherwise.
    void set_spot_cutoff(float angle);
    void set_spot_cutoff_degrees(float degrees);
    void disable_spot_cutoff();
    void set_attenuation(float constant, float linear, float quadratic);
    // Position from the fourth column, spot direction against the third;
    // std::invalid_argument "Light::set_matrix" where either gives no direction or the position
    // is not finite. The stored placement is rebuilt orthonormal.
    void set_matrix(const Matrix &m) override;

    const Color &get_diffuse() const { return diffuse_; }
    const Color &get_specular() const { return specular_; }
    const LinAl::Vector4 &get_position() const { return position_; }
    const LinAl::Vector3 &get_spot_direction() const { return spot_direction_; }
    float get_spot_exponent() const { return spot_exponent_; }
    float get_spot_cutoff() const { return spot_cutoff_; }
    float get_constant_attenuation() const { return constant_attenuation_; }
    float get_linear_attenuation() const { return linear_attenuation_; }
    float get_quadratic_attenuation() const { return quadratic_attenuation_; }

    // "light_sources[index].position" (view times the position), ".diffuse" and ".specular".
    void update_shader_data(ProgramData &data, const Matrix &view, unsigned index) const;

    // Occupies GL light index and writes every parameter there (the position and spot
    // direction transformed by the current model-view matrix). Where it already holds this
    // light, only the position and spot direction are written again, and only when the
    // model-view matrix differs from the one they were written under. Needs
    // GL_QOR_legacy_features; std::out_of_range "LightUnit::get_unit" for an index beyond the
    // GL lights.
    void bind_to(unsigned index) const;
    static void unbind_from(unsigned index);

private:
    enum Parameter : unsigned {
        DIFFUSE = 1,
        SPECULAR = 2,
        POSITION = 4,
        SPOT_DIRECTION = 8,
        SPOT_EXPONENT = 16,
        SPOT_CUTOFF = 32,
        ATTENUATION = 64,
        ALL = 127,
    };

    // Writes the parameters to every GL light that holds this one.
    void refresh(unsigned parameters) const;
    void write_parameters(unsigned parameters, LightUnit &unit) const;
    // The placement from the position and the direction the light shines in.
    void update_matrix();

    Color diffuse_{1, 1, 1, 1};
    Color specular_{1, 1, 1, 1};
    LinAl::Vector4 position_{0.0f, 0.0f, 1.0f, 0.0f};
    LinAl::Vector3 spot_direction_{0.0f, 0.0f, -1.0f};
    // Where the light shines, for the placement: that of the default position, so that a
    // rebuild never meets a zero direction.
    LinAl::Vector3 direction_{0.0f, 0.0f, -1.0f};
    float spot_exponent_ = 0;
    float spot_cutoff_;
    float constant_attenuation_ = 1;
    float linear_attenuation_ = 0;
    float quadratic_attenuation_ = 0;
};

} // namespace Qor::GL

#endif
