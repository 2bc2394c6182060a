/*
 * Loads techniques from text and looks up, adds and alters their passes. The main loader fills the
 * pass map; an inherit statement assigns a whole technique from the collection over the one being
 * loaded, then the substitution loader edits that copy through the replace functions. Since passes
 * are held by value, substitutions leave the collection's technique as it was. Statement order
 * matters: passes written before an inherit are lost, those after it join the inherited ones.
 */
#include "gl/render/technique.h"

#include "core/key_error.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/empty_technique.h"
#include "gl/render/inheritance_cycle.h"
#include "gl/render/inheritance_too_deep.h"
#include "gl/render/loadblock.h"
#include "gl/render/material.h"
#include "gl/texture.h"

#include <memory>
#include <utility>
#include <vector>

namespace Qor::GL {

namespace {

// Counts the techniques being inherited while they load, so that a long chain of files is
// refused before the loads nested in each other overflow the stack. One that its collection is
// loading already inherits itself, directly or through others: refused as such, before the
// collection would refuse it as a circle of items.
class InheritanceGuard {
public:
    // As deep as the text form nests blocks.
    static constexpr unsigned max_depth = 256;

    InheritanceGuard(const DataFile::Collection &collection, const std::string &name)
    {
        // Tested before counting, so depths 0 to 255 pass. Loading link257.tech of a chain down to
        // link0.tech, the guard made for link0.tech finds 256 and throws; starting from
        // link256.tech it finds 255 and passes.
        if (depth >= max_depth)
            throw inheritance_too_deep(name, max_depth);
        if (collection.is_loading(name))
            throw inheritance_cycle(name);
        // Counted last, because a constructor that throws gets no destructor call: a level added
        // before a refusal would never be taken back and would shorten later chains on this
        // thread.
        ++depth;
    }
    ~InheritanceGuard() { --depth; }
    InheritanceGuard(const InheritanceGuard &) = delete;
    InheritanceGuard &operator=(const InheritanceGuard &) = delete;

private:
    // Shared by the guards of all nested loaders, since each inherited file is loaded by a loader
    // of its own; per thread, so loads on other threads do not add up.
    static thread_local inline unsigned depth = 0;
};

} // namespace

// ---- loader ----

Technique::Loader::Loader(Technique &technique)
    : CollectionObjectLoader<Technique>(technique)
{
    add_keywords();
}

Technique::Loader::Loader(Technique &technique, DataFile::Collection &collection)
    : CollectionObjectLoader<Technique>(technique, collection)
{
    add_keywords();
}

void Technique::Loader::add_keywords()
{
    add("inherit", &Loader::inherit);
    add("pass", &Loader::pass);
}

void Technique::Loader::inherit(const std::string &name)
{
    DataFile::Collection &collection = get_collection();
    {
        // The guard covers just the lookup, which may load the named technique and so run this
        // method again. It is gone before the substitutions, so what they load is not counted as a
        // level below this one.
        InheritanceGuard guard(collection, name);
        *obj = collection.get<Technique>(name);
    }
    InheritLoader loader(*obj, collection);
    load_sub(loader);
}

void Technique::Loader::finish()
{
    if (obj->passes_.empty())
        throw error_at_end(empty_technique());
}

void Technique::Loader::pass(const std::string &name)
{
    const Tag tag(name);
    // Tested before the block is read, and also against inherited passes. Without it, emplace
    // would silently keep the old pass and discard the new one.
    if (obj->has_pass(tag))
        throw key_error(tag);
    // Read into a local, so a pass whose block fails never enters the map.
    RenderPass pass;
    load_block<RenderPass::Loader>(*this, coll, pass);
    obj->passes_.emplace(tag, std::move(pass));
}

// ---- substitution loader ----

Technique::InheritLoader::InheritLoader(Technique &technique)
    : CollectionObjectLoader<Technique>(technique)
{
    add_keywords();
}

Technique::InheritLoader::InheritLoader(Technique &technique, DataFile::Collection &collection)
    : CollectionObjectLoader<Technique>(technique, collection)
{
    add_keywords();
}

void Technique::InheritLoader::add_keywords()
{
    add("material", &InheritLoader::material);
    add("texture", &InheritLoader::texture);
    add("uniforms", &InheritLoader::uniforms);
}

void Technique::InheritLoader::material(const std::string &slot, const std::string &name)
{
    // An unknown material fails here, before any pass changes. Slot names win over pass names; an
    // empty slot name matches no slot and so means the default pass.
    const Material &material = get_collection().get<Material>(name);
    if (obj->replace_material(slot, &material))
        return;
    // Not a slot: the name of a pass, whose material is replaced wherever it is used.
    RenderPass &named = obj->mutable_pass(Tag(slot));
    const Material *previous = named.get_material();
    // Passes without a material do not count as sharing one, so just the named pass changes.
    if (!previous) {
        named.set_material(&material);
        return;
    }
    // Sharing means pointing at the same Material object. With "red" in the default and "shadow"
    // passes and "green" in "glow", naming "shadow" changes the first two.
    std::vector<RenderPass *> sharing;
    for (auto &[tag, pass] : obj->passes_)
        if (pass.get_material() == previous)
            sharing.push_back(&pass);
    for (RenderPass *pass : sharing)
        pass->set_material(&material);
}

void Technique::InheritLoader::texture(const std::string &slot, const std::string &name)
{
    const Texture &texture = get_collection().get<Texture>(name);
    if (!obj->replace_texture(slot, &texture))
        throw key_error(slot);
}

void Technique::InheritLoader::uniforms()
{
    // Like the other substitutions, only where inherited passes come from.
    static_cast<void>(get_collection());
    ProgramData values;
    ProgramData::Loader loader(values);
    load_sub(loader);
    // The result is dropped: values that match no slot are no error here, unlike an unknown
    // texture slot.
    obj->replace_uniforms(values);
}

// ---- technique ----

const Technique &Technique::get_with_pass(DataFile::Collection &collection,
                                          const std::string &name, const Tag &tag)
{
    const Technique &technique = collection.get<Technique>(name);
    if (!technique.has_pass(tag))
        throw DataFile::data_error(name, 0, key_error(tag));
    return technique;
}

const RenderPass &Technique::get_pass(const Tag &tag) const
{
    auto i = passes_.find(tag);
    if (i == passes_.end())
        throw key_error(tag);
    return i->second;
}

RenderPass &Technique::mutable_pass(const Tag &tag)
{
    // The cast only removes the const that as_const added; this object itself is not const.
    return const_cast<RenderPass &>(std::as_const(*this).get_pass(tag));
}

RenderPass &Technique::add_pass(const Tag &tag)
{
    // An existing pass is left untouched when the tag is taken. References returned earlier stay
    // valid, as a map does not move its elements.
    auto [i, added] = passes_.try_emplace(tag);
    if (!added)
        throw key_error(tag);
    return i->second;
}

bool Technique::has_shaders() const
{
    for (const auto &[tag, pass] : passes_)
        if (pass.get_shader_program())
            return true;
    return false;
}

bool Technique::replace_texture(const std::string &slot, const Texture *texture)
{
    bool replaced = false;
    for (auto &[tag, pass] : passes_) {
        // Looked up for each pass, since the same slot may sit on different units; negative means
        // the pass lacks it.
        const int unit = pass.get_texture_index(slot);
        if (unit >= 0) {
            pass.set_texture(static_cast<unsigned>(unit), texture);
            replaced = true;
        }
    }
    return replaced;
}

bool Technique::replace_material(const std::string &slot, const Material *material)
{
    // Otherwise an empty name would match every pass whose slot name is empty.
    if (slot.empty())
        return false;
    bool replaced = false;
    for (auto &[tag, pass] : passes_) {
        if (pass.get_material_slot() == slot) {
            pass.set_material(material);
            replaced = true;
        }
    }
    return replaced;
}

bool Technique::replace_uniforms(const ProgramData &values)
{
    const std::vector<std::string> names = values.get_uniform_names();
    bool replaced = false;
    for (auto &[tag, pass] : passes_) {
        // Made at the first matching slot, so a pass without one keeps its values, or its lack of
        // them. A copy keeps the values not replaced: gain 1.0 and bias 0.5 with a new gain of 4.0
        // give 4.0 and 0.5.
        std::unique_ptr<ProgramData> data;
        for (const std::string &name : names) {
            const std::string &uniform = pass.get_slotted_uniform_name(name);
            if (uniform.empty())
                continue;
            // A pass without values of its own starts from none.
            if (!data)
                data = pass.get_shader_data()
                           ? std::make_unique<ProgramData>(*pass.get_shader_data())
                           : std::make_unique<ProgramData>(pass.get_shader_program());
            data->uniform(uniform, values.get_uniform(name));
            replaced = true;
        }
        // The new set is destroyed at the end of this iteration, so the pass has to copy it and
        // not keep the pointer.
        if (data)
            pass.set_shader_program(pass.get_shader_program(), data.get());
    }
    return replaced;
}

} // namespace Qor::GL
