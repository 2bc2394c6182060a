/*
 * Keeps the scene-wide ambient, sky and fog values with a list of lights whose positions in the
 * list are their GL light numbers. update_shader_data hands everything to shaders, while bind sets
 * up the fixed-function state. One lighting is current at a time: attach and detach on it reach GL
 * at once, and binding it again rewrites its lights but not ambient or fog. Lights are held by
 * plain pointer, except that those read by the Loader are also owned here.
 */
#include "gl/render/lighting.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/matrix.h"
#include "gl/programdata.h"
#include "gl/render/light.h"
#include "gl/render/lightunit.h"

#include <cmath>
#include <stdexcept>

namespace Qor::GL {

namespace {

// Whether the bound lighting switched fog on; the density may have changed since.
bool fog_enabled = false;

// Acts only on fog that bind switched on, so fog enabled elsewhere is left alone.
void fog_off()
{
    if (fog_enabled) {
        disable(GL_FOG);
        fog_enabled = false;
    }
}

} // namespace

// ---- loader ----

Lighting::Loader::Loader(Lighting &lighting)
    : ObjectLoader<Lighting>(lighting)
{
    add("ambient", &Loader::ambient);
    add("sky_color", &Loader::sky_color);
    add("zenith_direction", &Loader::zenith_direction);
    add("horizon_angle", &Loader::horizon_angle);
    add("fog_color", &Loader::fog_color);
    add("fog_density", &Loader::fog_density);
    add("fog_half_distance", &Loader::fog_half_distance);
    add("light", &Loader::light);
}

void Lighting::Loader::ambient(float r, float g, float b)
{
    obj->set_ambient(Color(r, g, b, 1));
}

void Lighting::Loader::sky_color(float r, float g, float b)
{
    obj->set_sky_color(Color(r, g, b, 1));
}

void Lighting::Loader::zenith_direction(float x, float y, float z)
{
    obj->set_zenith_direction(LinAl::Vector3(x, y, z));
}

void Lighting::Loader::horizon_angle(float degrees)
{
    obj->set_horizon_angle(static_cast<float>(degrees / 57.29577951308232));
}

void Lighting::Loader::fog_color(float r, float g, float b)
{
    obj->set_fog_color(Color(r, g, b, 1));
}

void Lighting::Loader::fog_density(float density)
{
    obj->set_fog_density(density);
}

void Lighting::Loader::fog_half_distance(float distance)
{
    obj->set_fog_half_distance(distance);
}

void Lighting::Loader::light(unsigned index)
{
    // Bounds the index before attach, which would grow the list to whatever number the text gives.
    if (index >= max_loaded_lights)
        throw std::out_of_range("Lighting::Loader::light");
    auto light = std::make_unique<Light>();
    Light::Loader loader(*light);
    // The nested block is read before attaching, so a light that fails to load never enters the
    // list.
    load_sub(loader);
    obj->attach(index, *light);
    // attach stores only a pointer; this keeps the light alive as long as the lighting.
    obj->owned_lights_.push_back(std::move(light));
}

// ---- lighting ----

Lighting::Lighting() = default;

// Otherwise current() would go on pointing at a destroyed object.
Lighting::~Lighting()
{
    if (current() == this)
        unbind();
}

void Lighting::set_fog_density(float density)
{
    if (density < 0)
        throw std::invalid_argument("Lighting::set_fog_density");
    fog_density_ = density;
}

void Lighting::set_fog_half_distance(float distance)
{
    // Solves exp(-density * distance) = 0.5, the falloff of GL_EXP, so density is ln 2 / distance:
    // 10 gives about 0.0693.
    set_fog_density(-static_cast<float>(std::log(std::pow(0.5, 1.0 / distance))));
}

void Lighting::attach(unsigned index, const Light &light)
{
    // Skipped slots are filled with null: attaching at 3 to an empty list makes its size 4.
    if (index >= lights_.size())
        lights_.resize(index + 1);
    lights_[index] = &light;
    if (current() == this)
        light.bind_to(index);
}

void Lighting::detach(unsigned index)
{
    if (index >= lights_.size())
        return;
    // The slot is emptied but the list keeps its length, so the other lights keep their numbers.
    lights_[index] = nullptr;
    if (current() == this)
        Light::unbind_from(index);
}

const Light *Lighting::get_attached_light(unsigned index) const
{
    return index < lights_.size() ? lights_[index] : nullptr;
}

void Lighting::update_shader_data(ProgramData &data, const Matrix &view) const
{
    LinAl::Vector3 eye_zenith;
    // Uses only the upper 3x3 part of the view, since a translation must not change a direction.
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            eye_zenith[row] += view(row, column) * zenith_direction_[column];
    data.uniform("ambient_color", ambient_);
    data.uniform("sky_color", sky_color_);
    data.uniform("eye_zenith_dir", eye_zenith);
    data.uniform("horizon_limit", horizon_angle_);
    data.uniform("fog_color", fog_color_);
    data.uniform("fog_density", fog_density_);
    data.uniform("eye_sky_dir", eye_zenith);
    for (unsigned index = 0; index < lights_.size(); ++index)
        if (lights_[index])
            lights_[index]->update_shader_data(data, view, index);
}

void Lighting::bind() const
{
    static Require legacy(QOR_legacy_features);
    // Checked before any state changes, so a throw leaves the previous lighting bound.
    if (lights_.size() > LightUnit::get_n_units())
        throw invalid_operation("Lighting::bind");
    // Read before set_current replaces it; needed below to free leftover lights.
    const Lighting *previous = current();
    if (!set_current(this)) {
        // Bound again, perhaps under another view: the lights check where they were written.
        bind_lights();
        return;
    }

    enable(GL_LIGHTING);
    const float ambient[4] = {ambient_.r, ambient_.g, ambient_.b, ambient_.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    bind_lights();
    if (previous) {
        // bind_lights covered the indices in this list. If this one has 2 lights and the previous
        // had 5, units 2 to 4 are freed here.
        for (unsigned index = get_n_lights(); index < previous->get_n_lights(); ++index)
            Light::unbind_from(index);
    }

    // Density 0 means no fog, and fog left on by the previous lighting has to go.
    if (fog_density_ == 0) {
        fog_off();
        return;
    }
    enable(GL_FOG);
    fog_enabled = true;
    const float fog_color[4] = {fog_color_.r, fog_color_.g, fog_color_.b, fog_color_.a};
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, fog_density_);
    glFogfv(GL_FOG_COLOR, fog_color);
}

// Empty slots are freed explicitly, as another lighting may have left a light there.
void Lighting::bind_lights() const
{
    for (unsigned index = 0; index < lights_.size(); ++index) {
        if (lights_[index])
            lights_[index]->bind_to(index);
        else
            Light::unbind_from(index);
    }
}

void Lighting::unbind()
{
    const Lighting *previous = current();
    if (!previous)
        return;
    // The saved pointer is still needed after this to know which units to free.
    set_current(nullptr);
    for (unsigned index = 0; index < previous->lights_.size(); ++index)
        if (previous->lights_[index])
            Light::unbind_from(index);
    disable(GL_LIGHTING);
    fog_off();
}

} // namespace Qor::GL
