#ifndef QOR_GL_RENDER_TECHNIQUE_H_
#define QOR_GL_RENDER_TECHNIQUE_H_

#include "datafile/collectionobjectloader.h"
#include "gl/render/renderpass.h"
#include "gl/render/tag.h"

#include <map>
#include <string>

namespace Qor::GL {

class Material;
class ProgramData;
class Texture;

// How a surface is drawn in each rendering pass: the passes by tag, walked in the order of the
// tags' numbers. A technique file may inherit another technique, copying its passes, and then
// substitute materials, textures and uniform values by slot name.
class Technique {
public:
    // "inherit" (a technique of the collection, with an optional block of substitutions read by
    // an InheritLoader; the passes defined before are dropped) and "pass" (a name and the
    // pass's statements). A technique that inherits itself, directly or through others, is an
    // inheritance_cycle, one at the end of a chain of more than 256 inheriting files
    // inheritance_too_deep. Data that leave the technique without a pass, such as an empty or
    // truncated file, are an empty_technique at their end.
    class Loader : public DataFile::CollectionObjectLoader<Technique> {
    public:
        explicit Loader(Technique &technique);
        Loader(Technique &technique, DataFile::Collection &collection);

    protected:
        void finish() override;

    private:
        void add_keywords();
        void inherit(const std::string &name);
        void pass(const std::string &name);
    };

    // Substitutions in inherited passes, all by names of the collection: "material" (a
    // material slot, else a pass name, and a material), "texture" (a texture slot and a
    // texture; key_error for a slot no pass has) and "uniforms" (values under uniform slot
    // names).
    class InheritLoader : public DataFile::CollectionObjectLoader<Technique> {
    public:
        explicit InheritLoader(Technique &technique);
        InheritLoader(Technique &technique, DataFile::Collection &collection);

    private:
        void add_keywords();
        void material(const std::string &slot, const std::string &name);
        void texture(const std::string &slot, const std::string &name);
        void uniforms();
    };

    using PassMap = std::map<Tag, RenderPass>;

    // The collection's technique of that name for code that draws its pass of the tag (the
    // default pass unless told): one without that pass is refused here, where it is taken, with
    // a DataFile::data_error that names it (of a key_error with the tag), not when the pass is
    // first drawn.
    static const Technique &get_with_pass(DataFile::Collection &collection,
                                          const std::string &name, const Tag &tag = Tag());

    bool has_pass(const Tag &tag) const { return passes_.count(tag) > 0; }
    // key_error for a tag without a pass.
    const RenderPass &get_pass(const Tag &tag) const;
    // A default pass; key_error when the tag has one.
    RenderPass &add_pass(const Tag &tag);
    const PassMap &get_passes() const { return passes_; }
    // Whether some pass has a program.
    bool has_shaders() const;

    // Each returns whether some pass took the replacement. The texture goes to every pass with
    // the texture slot, the material to every pass whose material slot is slot (an empty slot
    // matches none).
    bool replace_texture(const std::string &slot, const Texture *texture);
    bool replace_material(const std::string &slot, const Material *material);
    // Every value stored under the name of a uniform slot goes to each pass with that slot,
    // under the uniform the pass names for it; the pass gets a new set of values. Values of
    // names that are no slot are ignored.
    bool replace_uniforms(const ProgramData &values);

private:
    RenderPass &mutable_pass(const Tag &tag);

    PassMap passes_;
};

} // namespace Qor::GL

#endif
