/*
 * Builds a render pass from a data file and hands its state to a renderer. The loader's keywords
 * fill the pass directly; a texunit block goes through a second loader, which attaches its texture
 * to the pass's texturing. Materials and textures defined inline are owned by the pass, while
 * those looked up by name are held without ownership and must outlive it. A file has to give
 * shader before uniforms.
 */
#include "gl/render/renderpass.h"

#include "datafile/collection.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/loadblock.h"
#include "gl/render/material.h"
#include "gl/render/renderer.h"
#include "gl/render/texturing.h"
#include "gl/texture2d.h"

#include <utility>

namespace Qor::GL {

// ---- loader ----

RenderPass::Loader::Loader(RenderPass &pass)
    : CollectionObjectLoader<RenderPass>(pass)
{
    add_keywords();
}

RenderPass::Loader::Loader(RenderPass &pass, DataFile::Collection &collection)
    : CollectionObjectLoader<RenderPass>(pass, collection)
{
    add_keywords();
}

// Two keywords are registered twice, with methods that differ in their arguments: material takes a
// block or a name, texunit a unit with or without a slot name.
void RenderPass::Loader::add_keywords()
{
    add("back_faces", &Loader::back_faces);
    add("material", &Loader::material_inline);
    add("material", &Loader::material);
    add("material_slot", &Loader::material_slot);
    add("shader", &Loader::shader);
    add("texunit", &Loader::texunit);
    add("texunit", &Loader::texunit_named);
    add("uniforms", &Loader::uniforms);
    add("uniform_slot", &Loader::uniform_slot);
}

void RenderPass::Loader::back_faces(bool back)
{
    obj->back_faces_ = back;
}

// The unique_ptr owns the material until its block has loaded, so a failure frees it and leaves
// the pass's current material in place.
void RenderPass::Loader::material_inline()
{
    auto material = std::make_unique<Material>();
    load_block<Material::Loader>(*this, coll, *material);
    obj->material_ = RefPtr<const Material>(material.release());
}

void RenderPass::Loader::material(const std::string &name)
{
    obj->set_material(&get_collection().get<Material>(name));
}

void RenderPass::Loader::material_slot(const std::string &slot)
{
    obj->material_slot_ = slot;
}

void RenderPass::Loader::shader(const std::string &name)
{
    obj->shprog_ = &get_collection().get<Program>(name);
}

// Also keeps the texture in loaded_textures_, so that one defined in the block has an owner after
// the loader is gone.
void RenderPass::Loader::texunit(unsigned unit)
{
    Texturing &texturing = obj->get_or_create_texturing();
    RefPtr<const Texture> texture;
    if (coll) {
        TextureLoader loader(texturing, unit, *coll);
        load_sub(loader);
        texture = loader.get_texture();
    } else {
        TextureLoader loader(texturing, unit);
        load_sub(loader);
        texture = loader.get_texture();
    }
    if (texture)
        obj->loaded_textures_[unit] = texture;
}

void RenderPass::Loader::texunit_named(unsigned unit, const std::string &slot)
{
    texunit(unit);
    obj->tex_names_[slot] = unit;
}

// The data is made for a particular program, so one must be set already. The pass gets it once the
// whole block has loaded.
void RenderPass::Loader::uniforms()
{
    if (!obj->shprog_)
        throw invalid_operation("RenderPass::Loader::uniforms");
    RefPtr<ProgramData> data(new ProgramData(obj->shprog_));
    ProgramData::Loader loader(*data);
    load_sub(loader);
    obj->shdata_ = std::move(data);
}

void RenderPass::Loader::uniform_slot(const std::string &slot)
{
    obj->uniform_slots_[slot] = slot;
}

// ---- texture unit loader ----

RenderPass::TextureLoader::TextureLoader(Texturing &texturing, unsigned unit)
    : CollectionObjectLoader<Texturing>(texturing)
    , unit_(unit)
{
    add_keywords();
}

RenderPass::TextureLoader::TextureLoader(Texturing &texturing, unsigned unit,
                                         DataFile::Collection &collection)
    : CollectionObjectLoader<Texturing>(texturing, collection)
    , unit_(unit)
{
    add_keywords();
}

void RenderPass::TextureLoader::add_keywords()
{
    add("texture", &TextureLoader::texture);
    add("texture2d", &TextureLoader::texture2d);
}

void RenderPass::TextureLoader::texture(const std::string &name)
{
    texture_ = RefPtr<const Texture>::unowned(&get_collection().get<Texture>(name));
}

void RenderPass::TextureLoader::texture2d()
{
    auto texture = std::make_unique<Texture2D>();
    load_block<Texture2D::Loader>(*this, coll, *texture);
    texture_ = RefPtr<const Texture>(texture.release());
}

// With no texture in the block, the unit's attachment stays as it was.
void RenderPass::TextureLoader::finish()
{
    if (texture_)
        obj->attach(unit_, *texture_);
}

// ---- pass ----

RenderPass::RenderPass() = default;

// Gives the copy a texturing of its own, since set_texture changes it in place and would otherwise
// change both passes. Material and uniform data stay shared.
RenderPass::RenderPass(const RenderPass &other)
    : shprog_(other.shprog_)
    , shdata_(other.shdata_)
    , uniform_slots_(other.uniform_slots_)
    , material_(other.material_)
    , material_slot_(other.material_slot_)
    , loaded_textures_(other.loaded_textures_)
    , texturing_(other.texturing_ ? std::make_unique<Texturing>(*other.texturing_) : nullptr)
    , tex_names_(other.tex_names_)
    , back_faces_(other.back_faces_)
{}

RenderPass::RenderPass(RenderPass &&other) noexcept = default;

RenderPass &RenderPass::operator=(const RenderPass &other)
{
    // Assigned to itself, a pass keeps its texturing, which may be current.
    if (this != &other) {
        // If copying throws, this pass is still untouched; after the swap its old contents go with
        // the local copy.
        RenderPass copy(other);
        std::swap(*this, copy);
    }
    return *this;
}

RenderPass &RenderPass::operator=(RenderPass &&other) noexcept = default;

RenderPass::~RenderPass() = default;

// Copies data before changing anything, so a throw leaves the pass as it was and data may even be
// the pass's own.
void RenderPass::set_shader_program(const Program *program, const ProgramData *data)
{
    RefPtr<ProgramData> copy(data ? new ProgramData(*data) : nullptr);
    shprog_ = program;
    shdata_ = std::move(copy);
}

void RenderPass::set_material(const Material *material)
{
    material_ = RefPtr<const Material>::unowned(material);
}

// Replaces the attachment before dropping the loaded texture, so the texturing isn't left with one
// already freed. Setting the same texture again keeps that reference, which may be its only owner.
void RenderPass::set_texture(unsigned unit, const Texture *texture)
{
    get_or_create_texturing().set_attachment(unit, texture);
    auto loaded = loaded_textures_.find(unit);
    if (loaded != loaded_textures_.end() && loaded->second.get() != texture)
        loaded_textures_.erase(loaded);
}

int RenderPass::get_texture_index(const std::string &slot) const
{
    auto i = tex_names_.find(slot);
    return i != tex_names_.end() ? static_cast<int>(i->second) : -1;
}

// Returns a reference, so the empty name for an unknown slot has to be static.
const std::string &RenderPass::get_slotted_uniform_name(const std::string &slot) const
{
    static const std::string none;
    auto i = uniform_slots_.find(slot);
    return i != uniform_slots_.end() ? i->second : none;
}

// Parts the pass lacks are passed on as null, not skipped.
void RenderPass::apply(Renderer &renderer) const
{
    renderer.set_texturing(texturing_.get());
    renderer.set_material(material_.get());
    renderer.set_shader_program(shprog_, shdata_.get());
    renderer.set_reverse_winding(back_faces_);
}

Texturing &RenderPass::get_or_create_texturing()
{
    if (!texturing_)
        texturing_ = std::make_unique<Texturing>();
    return *texturing_;
}

} // namespace Qor::GL
