/*
 * Reads pipeline descriptions from data files into a PipelineTemplate. Each loader registers its
 * keywords when constructed; the template's loader hands the block of a \"pass\" statement to a
 * nested pass loader. Effect keywords come from a shared registry and leave their result in
 * postproc. From there it either moves straight into an unnamed slot through postprocessor_loaded,
 * or is taken by the \"postprocessor\" statement that opened the block.
 */
#include "gl/postprocess/pipelinetemplate.h"

#include "core/key_error.h"
#include "datafile/collection.h"
#include "gl/postprocess/ambientocclusion.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/render/loadblock.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace Qor::GL {

namespace {

std::unique_ptr<PipelineTemplate::PostProcessorRegistry> create_registry()
{
    auto registry = std::make_unique<PipelineTemplate::PostProcessorRegistry>();
    registry->register_type<AmbientOcclusion>("ambient_occlusion");
    registry->register_type<Bloom>("bloom");
    registry->register_type<ColorCurve>("colorcurve");
    return registry;
}

} // namespace

// ---- pass loader ----

PipelineTemplate::Pass::Loader::Loader(Pass &pass)
    : CollectionObjectLoader<Pass>(pass)
{
    add_keywords();
}

PipelineTemplate::Pass::Loader::Loader(Pass &pass, DataFile::Collection &collection)
    : CollectionObjectLoader<Pass>(pass, collection)
{
    add_keywords();
}

void PipelineTemplate::Pass::Loader::add_keywords()
{
    // A keyword is added once for each form of its arguments: two factors or one string here, a
    // Predicate or a string for \"depth_test\", a name or nothing for \"lighting\".
    add("blend", &Loader::blend);
    add("blend", &Loader::blend_preset);
    add("depth_test", &Loader::depth_test);
    add("depth_test", &Loader::depth_test_preset);
    add("lighting", &Loader::lighting);
    add("lighting", &Loader::lighting_inline);
}

void PipelineTemplate::Pass::Loader::blend(BlendFactor src, BlendFactor dst)
{
    obj->blend = RefPtr<const Blend>(new Blend(src, dst));
}

void PipelineTemplate::Pass::Loader::blend_preset(const std::string &name)
{
    const Blend *preset = nullptr;
    if (name == "alpha")
        preset = &Blend::alpha();
    else if (name == "additive")
        preset = &Blend::additive();
    else if (name == "additive_alpha")
        preset = &Blend::additive_alpha();
    else
        throw key_error(name);
    // The preset is a shared object, so the pointer must not delete it, unlike the Blend made from
    // two factors.
    obj->blend = RefPtr<const Blend>::unowned(preset);
}

void PipelineTemplate::Pass::Loader::depth_test(Predicate compare)
{
    obj->depth_test = RefPtr<const DepthTest>(new DepthTest(compare, true));
}

void PipelineTemplate::Pass::Loader::depth_test_preset(const std::string &name)
{
    if (name != "lequal")
        throw key_error(name);
    obj->depth_test = RefPtr<const DepthTest>::unowned(&DepthTest::lequal());
}

void PipelineTemplate::Pass::Loader::lighting(const std::string &name)
{
    // Points into the collection without owning the item, so the collection's lighting must
    // outlive the template.
    obj->lighting = RefPtr<const Lighting>::unowned(&get_collection().get<Lighting>(name));
}

void PipelineTemplate::Pass::Loader::lighting_inline()
{
    // Loaded on the side first: if the block fails, the new object is freed and the pass keeps the
    // lighting it had.
    auto lighting = std::make_unique<Lighting>();
    Lighting::Loader loader(*lighting);
    load_sub(loader);
    obj->lighting = RefPtr<const Lighting>(lighting.release());
}

// ---- effect loader ----

PipelineTemplate::PostProcLoader::PostProcLoader()
{
    get_postprocessor_registry().add_all(*this);
}

// ---- template loader ----

PipelineTemplate::Loader::Loader(PipelineTemplate &tmpl)
    : CollectionObjectLoader<PipelineTemplate>(tmpl)
{
    // The effect keywords are already in place, since the PostProcLoader base is constructed
    // before this body runs.
    add_keywords();
}

PipelineTemplate::Loader::Loader(PipelineTemplate &tmpl, DataFile::Collection &collection)
    : CollectionObjectLoader<PipelineTemplate>(tmpl, collection)
{
    add_keywords();
}

void PipelineTemplate::Loader::add_keywords()
{
    add("hdr", &PipelineTemplate::hdr);
    add("alpha", &PipelineTemplate::alpha);
    add("multisample", &Loader::multisample);
    add("multisample", &Loader::multisample_range);
    add("pass", &Loader::pass);
    add("postprocessor", &Loader::postprocessor);
}

void PipelineTemplate::Loader::postprocessor_loaded()
{
    // Moving postproc out leaves it null, which lets the next effect statement pass the check for
    // one effect per slot.
    obj->postprocessors.push_back({std::move(postproc), std::string()});
}

void PipelineTemplate::Loader::multisample(unsigned samples)
{
    // A single count is a strict demand: \"multisample 4\" means 4 to 4 and fails to build where
    // GL has 2, while \"multisample 0 4\" would settle for 2.
    multisample_range(samples, samples);
}

void PipelineTemplate::Loader::multisample_range(unsigned min, unsigned max)
{
    // What no build could give; whether GL has as many as min is known only then.
    if (min > max || min > max_sample_count)
        throw std::out_of_range("PipelineTemplate::Loader::multisample");
    obj->min_samples = min;
    obj->max_samples = max;
}

void PipelineTemplate::Loader::pass(const std::string &tag, const std::string &renderable_name)
{
    // Filled completely before it is appended, so a block that fails adds no pass.
    Pass pass;
    pass.tag = tag;
    pass.renderable_name = renderable_name;
    load_block<Pass::Loader>(*this, coll, pass);
    obj->passes.push_back(std::move(pass));
}

void PipelineTemplate::Loader::postprocessor(const std::string &slot_name)
{
    // A separate loader, whose postprocessor_loaded does nothing, keeps the effect until it is
    // taken below. An empty block gives a null template, leaving a slot that only a binding can
    // fill.
    PostProcLoader effect;
    load_sub(effect);
    obj->postprocessors.push_back({effect.take_postprocessor(), slot_name});
}

// ---- template ----

PipelineTemplate::PipelineTemplate() = default;

PipelineTemplate::~PipelineTemplate() = default;

PipelineTemplate::PostProcessorRegistry &PipelineTemplate::get_postprocessor_registry()
{
    // Created on the first call and shared from then on, so types registered through the returned
    // reference stay registered.
    static const std::unique_ptr<PostProcessorRegistry> registry = create_registry();
    return *registry;
}

} // namespace Qor::GL
