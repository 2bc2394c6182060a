#ifndef QOR_GL_POSTPROCESS_PIPELINETEMPLATE_H_
#define QOR_GL_POSTPROCESS_PIPELINETEMPLATE_H_

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "datafile/collectionobjectloader.h"
#include "datafile/loadabletyperegistry.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/predicate.h"
#include "gl/render/blend.h"
#include "gl/render/blendfactor.h"
#include "gl/render/depthtest.h"
#include "gl/render/lighting.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {

// A pipeline as a data file describes it: HDR and alpha of its pictures, the range of sample
// counts it takes, its passes with their render states and the name of the renderable each
// draws, and its effect slots. A PipelineBuilder binds the names to objects and builds
// pipelines from it; their passes point at the template's states, so it must outlive them.
// Loading makes no GL call.
class PipelineTemplate : private NonCopyable {
public:
    // States written inline belong to the pass; presets and collection items are shared and
    // never deleted by it.
    struct Pass {
        // "blend" with two BlendFactor names (added) or a preset ("alpha", "additive",
        // "additive_alpha"); "depth_test" with a Predicate name (writing depth) or the preset
        // "lequal"; "lighting" with a name of the collection, or without arguments and the
        // lighting's statements in its block. Another preset name is a key_error with the name.
        // A later statement of a kind replaces the earlier state.
        class Loader : public DataFile::CollectionObjectLoader<Pass> {
        public:
            explicit Loader(Pass &pass);
            Loader(Pass &pass, DataFile::Collection &collection);

        private:
            void add_keywords();
            void blend(BlendFactor src, BlendFactor dst);
            void blend_preset(const std::string &name);
            void depth_test(Predicate compare);
            void depth_test_preset(const std::string &name);
            void lighting(const std::string &name);
            void lighting_inline();
        };

        // The pipeline pass gets Tag(tag).
        std::string tag;
        RefPtr<const Lighting> lighting;
        RefPtr<const DepthTest> depth_test;
        RefPtr<const Blend> blend;
        // What the builder draws in the pass; the pass is left out while nothing is bound to it.
        std::string renderable_name;
    };

    // An unnamed slot is always filled from its template; a named one takes the effect bound to
    // its name in the builder, else one made from its template, if it has one.
    struct PostProcessorSlot {
        std::unique_ptr<PostProcessor::Template> postprocessor;
        std::string slot_name;
    };

    // Takes effect statements: each keyword of the registry, as it was when the loader was
    // built, loads the template of its effect from the statement's block.
    class PostProcLoader : public virtual DataFile::Loader {
    public:
        // The registry's action for an effect class T with a nested T::Template::Loader.
        struct AddPostProc {
            template <typename T>
            static auto function()
            {
                return &PostProcLoader::add_postproc<T>;
            }
        };

        PostProcLoader();

        // A slot takes one effect: std::logic_error "Only one postprocessor allowed per slot"
        // while one loaded before has not been taken.
        template <typename T>
        void add_postproc()
        {
            if (postproc)
                throw std::logic_error("Only one postprocessor allowed per slot");
            auto tmpl = std::make_unique<typename T::Template>();
            typename T::Template::Loader loader(*tmpl);
            load_sub(loader);
            postproc = std::move(tmpl);
            postprocessor_loaded();
        }

        // The template loaded last, null when there is none.
        std::unique_ptr<PostProcessor::Template> take_postprocessor()
        {
            return std::move(postproc);
        }

    protected:
        // After each effect statement.
        virtual void postprocessor_loaded() {}

        std::unique_ptr<PostProcessor::Template> postproc;
    };

    using PostProcessorRegistry =
        DataFile::LoadableTypeRegistry<PostProcLoader, PostProcLoader::AddPostProc>;

    // "hdr" and "alpha" with a boolean; "multisample" with one sample count (the least and the
    // most) or two (least, most), std::out_of_range "PipelineTemplate::Loader::multisample"
    // for a least above the most or above max_sample_count; "pass" with the tag and the
    // renderable name, and the pass's statements in its block; "postprocessor" with a slot name
    // and at most one effect statement in its block; and each effect keyword of the registry,
    // which adds an unnamed slot. The collection is needed for lighting by name only.
    class Loader : public DataFile::CollectionObjectLoader<PipelineTemplate>,
                   public PostProcLoader {
    public:
        explicit Loader(PipelineTemplate &tmpl);
        Loader(PipelineTemplate &tmpl, DataFile::Collection &collection);

    private:
        void add_keywords();
        void postprocessor_loaded() override;
        void multisample(unsigned samples);
        void multisample_range(unsigned min, unsigned max);
        void pass(const std::string &tag, const std::string &renderable_name);
        void postprocessor(const std::string &slot_name);
    };

    // No GL offers more samples per pixel (32 are the most today), so a pipeline that needs
    // more could never be built.
    static constexpr unsigned max_sample_count = 64;

    PipelineTemplate();
    ~PipelineTemplate();

    // The effect types of pipeline files, with "ambient_occlusion", "bloom" and "colorcurve"
    // from the start. Types registered later reach only the loaders built afterwards; a keyword
    // registered twice is a key_error.
    static PostProcessorRegistry &get_postprocessor_registry();

    bool hdr = false;
    bool alpha = false;
    unsigned min_samples = 0;
    unsigned max_samples = 0;
    std::vector<Pass> passes;
    std::vector<PostProcessorSlot> postprocessors;
};

} // namespace Qor::GL

#endif
