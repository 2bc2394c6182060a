/*
 * Keeps a surface's colours, shininess and reflectivity in two forms: plain fields for
 * fixed-function GL and a block of uniforms for shaders. Each setter updates both, and refresh
 * passes the change on to GL when the material is the bound one. A shared default material takes
 * over when the bound one is unbound or destroyed. The loader feeds the setters from data files
 * and decodes sRGB colours first where that is asked for.
 */
#include "gl/render/material.h"

#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/resourcemanager.h"
#include "gl/texture.h"

#include <cmath>
#include <stdexcept>

namespace Qor::GL {

namespace {

// Set while the shared default material exists.
const Material *default_material = nullptr;

// The standard sRGB decoding of one channel.
float srgb_to_linear(float value)
{
    // Compared in double, so the limit is not rounded to float. Negative values take this branch
    // too, which keeps a negative base out of pow below.
    if (static_cast<double>(value) <= 0.04045)
        return static_cast<float>(value / 12.92);
    // For example, 0.5 becomes about 0.214.
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

void material_color(GLenum parameter, const Color &c)
{
    // glMaterialfv reads four floats in a row; the array provides them whatever the layout of
    // Color.
    const float rgba[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, parameter, rgba);
}

} // namespace

// ---- loader ----

Material::Loader::Loader(Material &material)
    : CollectionObjectLoader<Material>(material)
{
    add_keywords();
}

Material::Loader::Loader(Material &material, DataFile::Collection &collection)
    : CollectionObjectLoader<Material>(material, collection)
    , srgb_(Texture::get_srgb_conversion(ResourceManager::as_resources(&collection)))
{
    add_keywords();
}

void Material::Loader::add_keywords()
{
    add("ambient", &Loader::ambient);
    add("diffuse", &Loader::diffuse);
    add("specular", &Loader::specular);
    add("emission", &Loader::emission);
    add("shininess", &Loader::shininess);
    add("reflectivity", &Loader::reflectivity);
}

// Alpha is passed through as it is, since the sRGB curve applies to colour channels only.
Color Material::Loader::decode(float r, float g, float b, float a) const
{
    if (!srgb_)
        return Color(r, g, b, a);
    return Color(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a);
}

void Material::Loader::ambient(float r, float g, float b, float a)
{
    obj->set_ambient(decode(r, g, b, a));
}

void Material::Loader::diffuse(float r, float g, float b, float a)
{
    obj->set_diffuse(decode(r, g, b, a));
}

void Material::Loader::specular(float r, float g, float b, float a)
{
    obj->set_specular(decode(r, g, b, a));
}

void Material::Loader::emission(float r, float g, float b, float a)
{
    obj->set_emission(decode(r, g, b, a));
}

// The check is written so that NaN fails it as well. It covers loaded values only; set_shininess
// takes what it is given.
void Material::Loader::shininess(float s)
{
    // The range of fixed-function GL, which would keep the old value of any other.
    if (!(s >= 0 && s <= 128))
        throw std::invalid_argument("Material::Loader::shininess");
    obj->set_shininess(s);
}

void Material::Loader::reflectivity(float r)
{
    obj->set_reflectivity(r);
}

// ---- material ----

Material::Material()
{
    // The setters fill the fields and the uniforms together. The values are the defaults of
    // fixed-function GL.
    set_ambient(Color(0.2f, 0.2f, 0.2f, 1));
    set_diffuse(Color(0.8f, 0.8f, 0.8f, 1));
    set_specular(Color(0, 0, 0, 1));
    set_emission(Color(0, 0, 0, 1));
    set_shininess(0);
    set_reflectivity(0);
}

Material::Material(const Material &other) = default;

// Copies the values but not the binding. The uniforms are copied whole because the setters are
// bypassed, and refresh then updates GL in case the target is the bound material.
Material &Material::operator=(const Material &other)
{
    ambient_ = other.ambient_;
    diffuse_ = other.diffuse_;
    specular_ = other.specular_;
    emission_ = other.emission_;
    shininess_ = other.shininess_;
    reflectivity_ = other.reflectivity_;
    shdata_ = other.shdata_;
    refresh(ALL);
    return *this;
}

Material::~Material()
{
    if (this == default_material) {
        // At exit: the context may be gone, and there is nothing to bind instead.
        default_material = nullptr;
        set_current(nullptr);
    } else if (current() == this) {
        // Otherwise current() would keep pointing to a destroyed material and GL would keep its
        // colours.
        get_default().bind();
    }
}

// Created at the first call. The recorded address is how the destructor recognises this material,
// which must not ask for a default to replace itself.
const Material &Material::get_default()
{
    static const Material material;
    default_material = &material;
    return material;
}

// Like the setters below, stores the value for a later bind, puts it into the uniforms and, when
// this material is bound, writes it to GL at once.
void Material::set_ambient(const Color &c)
{
    ambient_ = c;
    shdata_.uniform("material.ambient", c);
    refresh(AMBIENT);
}

void Material::set_diffuse(const Color &c)
{
    diffuse_ = c;
    shdata_.uniform("material.diffuse", c);
    refresh(DIFFUSE);
}

void Material::set_specular(const Color &c)
{
    specular_ = c;
    shdata_.uniform("material.specular", c);
    refresh(SPECULAR);
}

void Material::set_emission(const Color &c)
{
    emission_ = c;
    shdata_.uniform("material.emission", c);
    refresh(EMISSION);
}

void Material::set_shininess(float s)
{
    shininess_ = s;
    shdata_.uniform("material.shininess", s);
    refresh(SHININESS);
}

// Fixed-function GL has no such parameter, so there is nothing to refresh; only shaders see it,
// under a name without the "material." prefix.
void Material::set_reflectivity(float r)
{
    reflectivity_ = r;
    shdata_.uniform("reflectivity", r);
}

void Material::bind() const
{
    static Require legacy(QOR_legacy_features);
    // A material that is already bound needs no writing, as the setters and assignment have kept
    // GL up to date.
    if (set_current(this))
        refresh(ALL);
}

// GL always has some material, so unbinding means binding the default, which is current
// afterwards. With none bound it does nothing and does not create the default.
void Material::unbind()
{
    if (current())
        get_default().bind();
}

// Takes a set of bits, one for each GL parameter, so a setter writes just its own while bind and
// assignment write all five. Does nothing for a material that is not bound.
void Material::refresh(unsigned parameters) const
{
    if (current() != this)
        return;
    if (parameters & AMBIENT)
        material_color(GL_AMBIENT, ambient_);
    if (parameters & DIFFUSE)
        material_color(GL_DIFFUSE, diffuse_);
    if (parameters & SPECULAR)
        material_color(GL_SPECULAR, specular_);
    if (parameters & EMISSION)
        material_color(GL_EMISSION, emission_);
    if (parameters & SHININESS)
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess_);
}

} // namespace Qor::GL
