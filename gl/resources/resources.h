#ifndef QOR_GL_RESOURCES_RESOURCES_H_
#define QOR_GL_RESOURCES_RESOURCES_H_

#include "datafile/collection.h"
#include "gl/texturefilter.h"

#include <optional>
#include <string>

namespace Qor::DataFile {
class BuiltinSource;
}

namespace Qor::GL {

class Mesh;
class Program;
class ResourceManager;
class Texture2D;

// The collection of every loadable GL item type: meshes, objects, cameras, fonts, textures of
// five kinds, programs, techniques, materials, lighting, pipeline templates, animations with
// their keyframes, armatures and poses. The built-in shader modules are its first source; a
// derived collection adds its own sources behind it.
//
// Besides the data files of the sources, three kinds of item are made from raw files by name:
// PNG and JPEG images become 2D textures with the default texture settings, shader modules
// (".glsl") become linked programs, and meshes are handed to the resource manager when one is
// set. A ".tex2d" texture or a ".shader" program is always a data file.
class Resources : public virtual DataFile::Collection {
public:
    Resources();

    // The filter and anisotropy of textures made from images; they apply to textures made
    // afterwards. The filter is LINEAR_MIPMAP_LINEAR where GL can generate mipmaps, else
    // LINEAR, decided when first needed, so that a collection can be built before GL exists.
    void set_default_texture_filter(TextureFilter filter) { default_tex_filter_ = filter; }
    TextureFilter get_default_texture_filter() const;
    // Checked only when a texture is made: below 1, or above 1 without anisotropic filtering,
    // that request fails.
    void set_default_texture_anisotropy(float anisotropy) { default_tex_anisotropy_ = anisotropy; }
    float get_default_texture_anisotropy() const { return default_tex_anisotropy_; }
    // Whether images are stored as sRGB textures and material colours decoded from sRGB.
    void set_srgb_conversion(bool srgb) { srgb_conversion_ = srgb; }
    bool get_srgb_conversion() const { return srgb_conversion_; }
    // Not owned; when set, meshes and textures made by name are loaded later by the manager.
    void set_resource_manager(ResourceManager *manager) { resource_manager_ = manager; }
    ResourceManager *get_resource_manager() const { return resource_manager_; }

    // The process-wide source of the built-in shader modules, registered anew on every call.
    static DataFile::BuiltinSource &get_builtins();

private:
    // Creators: null when the name is not theirs, and the sources are asked instead.
    Mesh *create_mesh(const std::string &name);
    Texture2D *create_texture2d(const std::string &name);
    Program *create_program(const std::string &name);

    mutable std::optional<TextureFilter> default_tex_filter_;
    float default_tex_anisotropy_ = 1.0f;
    bool srgb_conversion_ = false;
    ResourceManager *resource_manager_ = nullptr;
};

} // namespace Qor::GL

#endif
