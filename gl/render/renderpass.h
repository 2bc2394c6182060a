#ifndef QOR_GL_RENDER_RENDERPASS_H_
#define QOR_GL_RENDER_RENDERPASS_H_

#include "core/refptr.h"
#include "datafile/collectionobjectloader.h"

#include <map>
#include <memory>
#include <string>

namespace Qor::GL {

class Material;
class Program;
class ProgramData;
class Renderer;
class Texture;
class Texturing;

// What one pass of a technique sets up before geometry is drawn: the program with its uniform
// values, the material, the textures per unit and whether back faces are drawn instead of front
// faces. Slot names let an inheriting technique substitute materials, textures and uniforms.
//
// Copies share the uniform values, the material and the textures the pass loaded, but each has
// its own set of texture units, so that a copy's textures change on their own.
class RenderPass {
public:
    // "shader" (a program of the collection), "material" (inline or by name), "material_slot",
    // "back_faces", "texunit" (unit, optional slot name, texture block), "uniforms" (after
    // "shader"; the values replace all earlier ones and must be uniforms of the program) and
    // "uniform_slot".
    class Loader : public DataFile::CollectionObjectLoader<RenderPass> {
    public:
        explicit Loader(RenderPass &pass);
        Loader(RenderPass &pass, DataFile::Collection &collection);

    private:
        void add_keywords();
        void back_faces(bool back);
        void material_inline();
        void material(const std::string &name);
        void material_slot(const std::string &slot);
        void shader(const std::string &name);
        void texunit(unsigned unit);
        void texunit_named(unsigned unit, const std::string &slot);
        void uniforms();
        void uniform_slot(const std::string &slot);
    };

    // The block of one texture unit: "texture" (by name) or "texture2d" (inline); the last one
    // given is attached to the unit when the block ends (std::out_of_range
    // "Texturing::set_attachment" for a unit beyond those GL has). A block without a texture
    // leaves the unit as it was.
    class TextureLoader : public DataFile::CollectionObjectLoader<Texturing> {
    public:
        TextureLoader(Texturing &texturing, unsigned unit);
        TextureLoader(Texturing &texturing, unsigned unit, DataFile::Collection &collection);

        // The texture attached; owning it when it was defined inline.
        const RefPtr<const Texture> &get_texture() const { return texture_; }

    protected:
        void finish() override;

    private:
        void add_keywords();
        void texture(const std::string &name);
        void texture2d();

        unsigned unit_;
        RefPtr<const Texture> texture_;
    };

    RenderPass();
    RenderPass(const RenderPass &other);
    // Hands over the texturing object itself, where a copy makes its own.
    RenderPass(RenderPass &&other) noexcept;
    RenderPass &operator=(const RenderPass &other);
    RenderPass &operator=(RenderPass &&other) noexcept;
    // Unbinds the texture units when they are current.
    ~RenderPass();

    // Null draws with the fixed-function state. The pass keeps a copy of data.
    void set_shader_program(const Program *program, const ProgramData *data);
    // Not owned.
    void set_material(const Material *material);
    // Null empties the unit. std::out_of_range "Texturing::set_attachment" for a unit beyond
    // those GL has.
    void set_texture(unsigned unit, const Texture *texture);

    const Program *get_shader_program() const { return shprog_; }
    // Null when the pass has no uniform values.
    const ProgramData *get_shader_data() const { return shdata_.get(); }
    const Material *get_material() const { return material_.get(); }
    const std::string &get_material_slot() const { return material_slot_; }
    // Null until a texture unit is set.
    const Texturing *get_texturing() const { return texturing_.get(); }
    bool get_back_faces() const { return back_faces_; }
    // The unit of a texture slot; -1 for a name no unit has.
    int get_texture_index(const std::string &slot) const;
    // The uniform of a slot; empty for a name that is no slot.
    const std::string &get_slotted_uniform_name(const std::string &slot) const;

    // Hands the settings to the renderer, which puts them into GL with the next draw.
    void apply(Renderer &renderer) const;

private:
    Texturing &get_or_create_texturing();

    const Program *shprog_ = nullptr;
    RefPtr<ProgramData> shdata_;
    std::map<std::string, std::string> uniform_slots_;
    RefPtr<const Material> material_;
    std::string material_slot_;
    // The textures that texture blocks attached, by unit: those defined inline are owned
    // through these references. They go after the units that refer to them.
    std::map<unsigned, RefPtr<const Texture>> loaded_textures_;
    std::unique_ptr<Texturing> texturing_;
    std::map<std::string, unsigned> tex_names_;
    bool back_faces_ = false;
};

} // namespace Qor::GL

#endif
