/*
 * Stores the parameters of a light and copies them to shader uniforms and to the fixed-function GL
 * lights that hold it. A setter that can refuse a value does so before it stores anything, so a
 * throw leaves the light as it was. After storing, refresh looks up the holding units through
 * LightUnit, and write_parameters sends the parameters named in a bit mask. The placement matrix
 * is derived from position_ and direction_, so update_matrix has to run after either changes.
 */
#include "gl/render/light.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/matrixstack.h"
#include "gl/programdata.h"
#include "gl/render/direction.h"
#include "gl/render/lightunit.h"
#include "strings/formatter.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Qor::GL {

namespace {

// A double, so that 180 degrees is rounded to float just once and lands exactly on no_cone.
// set_spot_cutoff tests for equality, and a value one float step away would be refused.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr float no_cone = std::numbers::pi_v<float>;
// The largest that fixed-function GL takes.
constexpr float max_spot_exponent = 128;

// Drops w without dividing by it, as suits directions and matrix columns.
LinAl::Vector3 xyz(const LinAl::Vector4 &v)
{
    return LinAl::Vector3(v.x(), v.y(), v.z());
}

// A light far away is directional (w 0); a position that is not finite is refused.
void require_finite(const LinAl::Vector4 &position, const char *operation)
{
    if (!LinAl::is_finite(position))
        throw std::invalid_argument(operation);
}

void light_color(GLenum light, GLenum parameter, const Color &c)
{
    const float rgba[4] = {c.r, c.g, c.b, c.a};
    glLightfv(light, parameter, rgba);
}

} // namespace

// ---- loader ----

Light::Loader::Loader(Light &light)
    : ObjectLoader<Light>(light)
{
    // The parameter list of each handler sets how many numbers its keyword takes.
    add("diffuse", &Loader::diffuse);
    add("specular", &Loader::specular);
    add("position", &Loader::position);
    add("spot_direction", &Loader::spot_direction);
    add("spot_exponent", &Loader::spot_exponent);
    add("spot_cutoff", &Loader::spot_cutoff);
    add("attenuation", &Loader::attenuation);
}

void Light::Loader::diffuse(float r, float g, float b)
{
    obj->set_diffuse(Color(r, g, b, 1));
}

void Light::Loader::specular(float r, float g, float b)
{
    obj->set_specular(Color(r, g, b, 1));
}

void Light::Loader::position(float x, float y, float z, float w)
{
    obj->set_position(LinAl::Vector4(x, y, z, w));
}

void Light::Loader::spot_direction(float x, float y, float z)
{
    obj->set_spot_direction(LinAl::Vector3(x, y, z));
}

void Light::Loader::spot_exponent(float e)
{
    obj->set_spot_exponent(e);
}

void Light::Loader::spot_cutoff(float degrees)
{
    obj->set_spot_cutoff_degrees(degrees);
}

// The negated test also refuses NaN, for which every comparison is false.
void Light::Loader::attenuation(float constant, float linear, float quadratic)
{
    // Fixed-function GL refuses negative factors and would keep the old ones.
    if (!(constant >= 0 && linear >= 0 && quadratic >= 0))
        throw std::invalid_argument("Light::Loader::attenuation");
    obj->set_attenuation(constant, linear, quadratic);
}

// ---- light ----

Light::Light()
    : spot_cutoff_(no_cone)
{}

// Units refer to a light by address, so those holding this one go on holding it and need the new
// values. The placement is not rebuilt, because direction_ and the Placeable part are assigned
// together.
Light &Light::operator=(const Light &other)
{
    Placeable::operator=(other);
    diffuse_ = other.diffuse_;
    specular_ = other.specular_;
    position_ = other.position_;
    spot_direction_ = other.spot_direction_;
    direction_ = other.direction_;
    spot_exponent_ = other.spot_exponent_;
    spot_cutoff_ = other.spot_cutoff_;
    constant_attenuation_ = other.constant_attenuation_;
    linear_attenuation_ = other.linear_attenuation_;
    quadratic_attenuation_ = other.quadratic_attenuation_;
    refresh(ALL);
    return *this;
}

// A light can sit in several units. Each pass empties the one found, so the search ends once none
// is left, and no unit keeps a pointer to a destroyed light.
Light::~Light()
{
    while (LightUnit *unit = LightUnit::find_unit(this))
        unbind_from(unit->get_index());
}

void Light::set_diffuse(const Color &c)
{
    diffuse_ = c;
    refresh(DIFFUSE);
}

void Light::set_specular(const Color &c)
{
    specular_ = c;
    refresh(SPECULAR);
}

void Light::set_position(const LinAl::Vector4 &p)
{
    require_finite(p, "Light::set_position");
    // With w 0 the position points towards the light, which shines the other way: (0, 10, 0, 0)
    // gives (0, -1, 0). This is worked out before the assignments because normalize_direction can
    // throw.
    const LinAl::Vector3 direction =
        p.w() == 0 ? -normalize_direction(xyz(p), "Light::set_position") : spot_direction_;
    position_ = p;
    direction_ = direction;
    refresh(POSITION);
    update_matrix();
}

void Light::set_spot_direction(const LinAl::Vector3 &d)
{
    spot_direction_ = normalize_direction(d, "Light::set_spot_direction");
    // A directional light takes its direction from its position, so here the spot direction is
    // only stored; set_position uses it once w is not 0.
    if (position_.w() != 0)
        direction_ = spot_direction_;
    refresh(SPOT_DIRECTION);
    update_matrix();
}

void Light::set_spot_exponent(float e)
{
    // Both ends are allowed, and NaN fails the negated test.
    if (!(e >= 0 && e <= max_spot_exponent))
        throw std::invalid_argument("Light::set_spot_exponent");
    spot_exponent_ = e;
    refresh(SPOT_EXPONENT);
}

void Light::set_spot_cutoff(float angle)
{
    // A cone reaches at most pi/2 from its axis; beyond that only exactly pi passes. 90 degrees is
    // accepted, 90.001 and 179 are not.
    if (angle < 0 || (angle > no_cone / 2 && angle != no_cone))
        throw std::invalid_argument("Light::set_spot_cutoff");
    spot_cutoff_ = angle;
    refresh(SPOT_CUTOFF);
}

void Light::set_spot_cutoff_degrees(float degrees)
{
    set_spot_cutoff(static_cast<float>(degrees / degrees_per_radian));
}

void Light::disable_spot_cutoff()
{
    set_spot_cutoff(no_cone);
}

void Light::set_attenuation(float constant, float linear, float quadratic)
{
    constant_attenuation_ = constant;
    linear_attenuation_ = linear;
    quadratic_attenuation_ = quadratic;
    refresh(ATTENUATION);
}

void Light::set_matrix(const Matrix &m)
{
    const LinAl::Vector4 position = m.column(3);
    require_finite(position, "Light::set_matrix");
    // The light shines along minus its local z axis, which is the third column. That column must
    // give a direction even when w is 0 and the position decides where the light shines.
    const LinAl::Vector3 spot = -normalize_direction(xyz(m.column(2)), "Light::set_matrix");
    const LinAl::Vector3 direction =
        position.w() == 0 ? -normalize_direction(xyz(position), "Light::set_matrix") : spot;
    Placeable::set_matrix(m);
    position_ = position;
    spot_direction_ = spot;
    direction_ = direction;
    refresh(POSITION | SPOT_DIRECTION);
    // Replaces the matrix just passed in, so scale and any roll about the direction are dropped.
    update_matrix();
}

void Light::update_shader_data(ProgramData &data, const Matrix &view, unsigned index) const
{
    const std::string prefix = format("light_sources[%d]", index);
    // The product keeps w, so a translation in the view moves a positional light and leaves a
    // directional one alone.
    data.uniform(prefix + ".position", view * position_);
    data.uniform(prefix + ".diffuse", diffuse_);
    data.uniform(prefix + ".specular", specular_);
}

void Light::bind_to(unsigned index) const
{
    static Require legacy(QOR_legacy_features);
    LightUnit &unit = LightUnit::get_unit(index);
    // A unit that held something else needs every parameter. One that already holds this light has
    // been kept current by refresh, except for a changed view.
    if (unit.set_light(this)) {
        enable(GL_LIGHT0 + index);
        write_parameters(ALL, unit);
    } else if (unit.get_view() != MatrixStack::modelview().top()) {
        write_parameters(POSITION | SPOT_DIRECTION, unit);
    }
}

void Light::unbind_from(unsigned index)
{
    // GL is touched only if the unit held a light, so freeing an empty one is harmless.
    if (LightUnit::get_unit(index).set_light(nullptr))
        disable(GL_LIGHT0 + index);
}

void Light::refresh(unsigned parameters) const
{
    // Resumes one past the unit just written, which visits each holder once.
    for (LightUnit *unit = LightUnit::find_unit(this); unit;
         unit = LightUnit::find_unit(this, unit->get_index() + 1))
        write_parameters(parameters, *unit);
}

void Light::write_parameters(unsigned parameters, LightUnit &unit) const
{
    const GLenum light = GL_LIGHT0 + unit.get_index();
    // Both are kept in eye coordinates: written under another view, they go together.
    if (parameters & (POSITION | SPOT_DIRECTION)) {
        // GL transforms both by the model-view matrix current at the call. If only one were sent
        // under a new view, the recorded view would be wrong for the other.
        const Matrix &view = MatrixStack::modelview().top();
        if (unit.get_view() != view) {
            unit.set_view(view);
            parameters |= POSITION | SPOT_DIRECTION;
        }
    }
    if (parameters & DIFFUSE)
        light_color(light, GL_DIFFUSE, diffuse_);
    if (parameters & SPECULAR)
        light_color(light, GL_SPECULAR, specular_);
    if (parameters & POSITION)
        glLightfv(light, GL_POSITION, position_.data());
    if (parameters & SPOT_DIRECTION)
        glLightfv(light, GL_SPOT_DIRECTION, spot_direction_.data());
    if (parameters & SPOT_EXPONENT)
        glLightf(light, GL_SPOT_EXPONENT, spot_exponent_);
    // Rounding to float brings pi back to exactly 180, the one value above 90 that GL accepts.
    if (parameters & SPOT_CUTOFF)
        glLightf(light, GL_SPOT_CUTOFF, static_cast<float>(spot_cutoff_ * degrees_per_radian));
    if (parameters & ATTENUATION) {
        glLightf(light, GL_CONSTANT_ATTENUATION, constant_attenuation_);
        glLightf(light, GL_LINEAR_ATTENUATION, linear_attenuation_);
        glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic_attenuation_);
    }
}

void Light::update_matrix()
{
    const LinAl::Vector3 &d = direction_;
    // Picks a reference axis that cannot be parallel to d, or the cross product would vanish. (0,
    // 0, -1) gives 20 > 0 and takes y; (0, 1, 0) gives 0 > 1, false, and takes z.
    const bool steep = std::abs(d.z()) * 20 > std::abs(d.x()) + std::abs(d.y());
    const LinAl::Vector3 reference = steep ? LinAl::Vector3(0, 1, 0) : LinAl::Vector3(0, 0, 1);
    const LinAl::Vector3 x = LinAl::normalize(LinAl::cross(d, reference));
    // Already of unit length, since x and d are perpendicular unit vectors.
    const LinAl::Vector3 y = LinAl::cross(x, d);
    const LinAl::Vector3 z = -d;
    // Column by column. The last column carries the light's own w, so a directional light has 0 in
    // the corner where a usual placement has 1.
    const float columns[16] = {x.x(), x.y(), x.z(), 0, y.x(), y.y(), y.z(), 0,
                               z.x(), z.y(), z.z(), 0, position_.x(), position_.y(),
                               position_.z(), position_.w()};
    matrix = Matrix::Base::from_columns(columns);
}

} // namespace Qor::GL
