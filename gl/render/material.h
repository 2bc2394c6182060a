#ifndef QOR_GL_RENDER_MATERIAL_H_
#define QOR_GL_RENDER_MATERIAL_H_

#include "datafile/collectionobjectloader.h"
#include "gl/bindable.h"
#include "gl/color.h"
#include "gl/programdata.h"

namespace Qor::GL {

// How a surface answers light. Shaders get the values as uniforms ("material.ambient",
// "material.diffuse", "material.specular", "material.emission", "material.shininess" and the
// bare "reflectivity") through get_shader_data; the fixed-function path gets them by bind, and
// the current material passes later changes on to GL at once.
class Material : public Bindable<Material> {
public:
    // Colours as written, or decoded from sRGB to linear (alpha excepted) when the collection is
    // a GL resource collection with sRGB conversion on.
    // std::invalid_argument "Material::Loader::shininess" outside 0 to 128.
    class Loader : public DataFile::CollectionObjectLoader<Material> {
    public:
        explicit Loader(Material &material);
        Loader(Material &material, DataFile::Collection &collection);

    private:
        void add_keywords();
        Color decode(float r, float g, float b, float a) const;
        void ambient(float r, float g, float b, float a);
        void diffuse(float r, float g, float b, float a);
        void specular(float r, float g, float b, float a);
        void emission(float r, float g, float b, float a);
        void shininess(float s);
        void reflectivity(float r);

        bool srgb_ = false;
    };

    Material();
    // A copy is not current.
    Material(const Material &other);
    Material &operator=(const Material &other);
    // The current material gives way to the default one.
    ~Material();

    void set_ambient(const Color &c);
    void set_diffuse(const Color &c);
    void set_specular(const Color &c);
    void set_emission(const Color &c);
    void set_shininess(float s);
    // Shaders only.
    void set_reflectivity(float r);

    const Color &get_ambient() const { return ambient_; }
    const Color &get_diffuse() const { return diffuse_; }
    const Color &get_specular() const { return specular_; }
    const Color &get_emission() const { return emission_; }
    float get_shininess() const { return shininess_; }
    float get_reflectivity() const { return reflectivity_; }
    const ProgramData &get_shader_data() const { return shdata_; }

    // Fixed-function: writes every parameter unless already current. Needs
    // GL_QOR_legacy_features (unsupported_extension).
    void bind() const;
    // Binds the shared default material when some material is current.
    static void unbind();

private:
    enum Parameter : unsigned {
        AMBIENT = 1,
        DIFFUSE = 2,
        SPECULAR = 4,
        EMISSION = 8,
        SHININESS = 16,
        ALL = 31,
    };

    static const Material &get_default();
    // Writes the parameters to GL when this material is current.
    void refresh(unsigned parameters) const;

    Color ambient_;
    Color diffuse_;
    Color specular_;
    Color emission_;
    float shininess_ = 0;
    float reflectivity_ = 0;
    ProgramData shdata_;
};

} // namespace Qor::GL

#endif
