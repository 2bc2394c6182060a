#include "gl/resources/resources.h"

#include "datafile/builtinsource.h"
#include "fs/pathutils.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/lighting.h"
#include "gl/render/material.h"
#include "gl/render/mesh.h"
#include "gl/render/object.h"
#include "gl/render/technique.h"
#include "gl/resourcemanager.h"
#include "gl/shaderlang/programcompiler.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/texture1d.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "gl/texture3d.h"
#include "gl/texturecube.h"
#include "graphics/image.h"
#include "io/seekable.h"

#include <memory>

namespace Qor::GL {

namespace {

// The raw file of a name, unless the name has the suffix of the item type's data files, which
// the sources load instead; null then or when no source has the file.
std::unique_ptr<IO::Seekable> open_unless_data_file(const DataFile::Collection &collection,
                                                    const std::string &name,
                                                    const std::string &data_suffix)
{
    if (FS::extpart(name) == data_suffix)
        return nullptr;
    return std::unique_ptr<IO::Seekable>(collection.open_raw(name));
}

const Resources *cast_to_resources(const DataFile::Collection *c)
{
    return dynamic_cast<const Resources *>(c);
}

bool srgb_conversion(const Resources &r)
{
    return r.get_srgb_conversion();
}

} // namespace

Resources::Resources()
{
    // The textures, materials and the resource manager sit below this collection in the
    // stack: they reach its settings through these hooks.
    ResourceManager::set_resources_cast(&cast_to_resources);
    Texture::set_srgb_query(&srgb_conversion);

    // The order of the types decides which texture type serves a plain Texture by its suffix.
    // Where a suffix comes before the keyword, the keyword adds none of its own.
    add_type<Animation>().suffix(".anim").keyword("animation");
    add_type<Armature>().suffix(".arma").keyword("armature");
    add_type<Camera>().keyword("camera");
    add_type<Font>().keyword("font");
    add_type<KeyFrame>().suffix(".kframe").keyword("keyframe");
    add_type<Lighting>().suffix(".lightn").keyword("lighting");
    add_type<Material>().suffix(".mat").keyword("material");
    add_type<Mesh>().keyword("mesh").creator(&Resources::create_mesh);
    add_type<Object>().keyword("object");
    add_type<PipelineTemplate>().suffix(".pipe").keyword("pipeline");
    add_type<Pose>().keyword("pose");
    add_type<Program>().keyword("shader").suffix(".glsl").creator(&Resources::create_program);
    add_type<Technique>().suffix(".tech").keyword("technique");
    add_type<Texture1D>().base<Texture>().suffix(".tex1d").keyword("texture1d");
    add_type<Texture2D>()
        .base<Texture>()
        .suffix(".tex2d")
        .suffix(".png")
        .suffix(".jpg")
        .keyword("texture2d")
        .creator(&Resources::create_texture2d);
    add_type<Texture3D>().base<Texture>().suffix(".tex3d").keyword("texture3d");
    add_type<TextureCube>().base<Texture>().suffix(".texcb").keyword("texture_cube");
    add_type<Texture2DArray>().base<Texture>().suffix(".tex2da").keyword("texture2d_array");

    add_source(get_builtins());
}

TextureFilter Resources::get_default_texture_filter() const
{
    if (!default_tex_filter_)
        default_tex_filter_ = Texture::can_generate_mipmap() ? LINEAR_MIPMAP_LINEAR : LINEAR;
    return *default_tex_filter_;
}

DataFile::BuiltinSource &Resources::get_builtins()
{
    // The shader compiler opens imports from the same source, so it lives with the modules.
    return get_shaderlib();
}

Mesh *Resources::create_mesh(const std::string &name)
{
    if (!resource_manager_)
        return nullptr;
    // Only proves that the data exists: the manager reads it later.
    if (!std::unique_ptr<IO::Seekable>(open_raw(name)))
        return nullptr;
    auto mesh = std::make_unique<Mesh>(resource_manager_);
    resource_manager_->set_resource_location(*mesh, *this, name);
    return mesh.release();
}

Texture2D *Resources::create_texture2d(const std::string &name)
{
    std::unique_ptr<IO::Seekable> io = open_unless_data_file(*this, name, ".tex2d");
    if (!io)
        return nullptr;
    Graphics::Image image;
    if (!resource_manager_)
        image.load_io(*io);

    auto texture = std::make_unique<Texture2D>(resource_manager_);
    const TextureFilter filter = get_default_texture_filter();
    if (is_mipmapped(filter)) {
        texture->set_generate_mipmap(true);
        texture->set_mag_filter(LINEAR);
    } else {
        texture->set_mag_filter(filter);
    }
    texture->set_min_filter(filter);
    texture->set_max_anisotropy(default_tex_anisotropy_);

    if (resource_manager_)
        resource_manager_->set_resource_location(*texture, *this, name);
    else
        texture->image(image, srgb_conversion_);
    return texture.release();
}

Program *Resources::create_program(const std::string &name)
{
    std::unique_ptr<IO::Seekable> io = open_unless_data_file(*this, name, ".shader");
    if (!io)
        return nullptr;
    ProgramCompiler compiler;
    compiler.compile(*io, this, name);
    auto program = std::make_unique<Program>();
    compiler.add_shaders(*program);
    program->link();
    compiler.post_link(*program);
    return program.release();
}

} // namespace Qor::GL
