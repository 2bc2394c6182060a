/*
 * Turns a pipeline template and the caller's bindings into a configured Pipeline. The constructor
 * enters the template's names into two maps with null pointers, the setters fill in entries that
 * are already there, and build walks the template's passes and slots in order, looking the names
 * up. The overloads that make a pipeline pass it through built to that one build. Building changes
 * no binding, so one builder can serve several pipelines.
 */
#include "gl/postprocess/pipelinebuilder.h"

#include "core/getitem.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/render/tag.h"
#include "gl/render/view.h"
#include "gl/renderbuffer.h"
#include "strings/formatter.h"

#include <algorithm>
#include <utility>

namespace Qor::GL {

PipelineBuilder::PipelineBuilder(const PipelineTemplate &tmpl, std::string file_name)
    : tmpl_(tmpl)
    , file_name_(std::move(file_name))
{
    // Passes that share a renderable name share one entry, so a single binding serves them all.
    for (const PipelineTemplate::Pass &pass : tmpl.passes)
        renderables_.emplace(pass.renderable_name, nullptr);
    for (const PipelineTemplate::PostProcessorSlot &slot : tmpl.postprocessors)
        if (!slot.slot_name.empty())
            postprocessors_.emplace(slot.slot_name, nullptr);
}

std::string PipelineBuilder::template_name() const
{
    return file_name_.empty() ? "the pipeline template" : file_name_;
}

void PipelineBuilder::set_renderable(const std::string &name, Renderable &renderable)
{
    get_item(renderables_, name, "the passes of " + template_name()) = &renderable;
}

void PipelineBuilder::set_postprocessor(const std::string &name, PostProcessor &postprocessor)
{
    get_item(postprocessors_, name, "the effect slots of " + template_name()) = &postprocessor;
}

void PipelineBuilder::build(Pipeline &pipeline) const
{
    pipeline.set_hdr(tmpl_.hdr);
    pipeline.set_alpha(tmpl_.alpha);
    // If GL has 4, a template range of 2 to 8 gives 4 samples, while 8 to 16 also gives 4 here and
    // then fails the check below.
    const unsigned samples = std::min(Renderbuffer::get_max_samples(), tmpl_.max_samples);
    if (tmpl_.min_samples > samples)
        throw invalid_operation(format("PipelineBuilder::build: %s needs %u samples per pixel, "
                                       "the GL context offers %u",
                                       template_name(), tmpl_.min_samples,
                                       Renderbuffer::get_max_samples()));
    pipeline.set_multisample(samples);

    for (const PipelineTemplate::Pass &pass : tmpl_.passes) {
        // The constructor entered the name of every pass; a pass added to the template since then
        // would make at throw std::out_of_range.
        Renderable *renderable = renderables_.at(pass.renderable_name);
        if (!renderable)
            continue;
        Pipeline::Pass &added = pipeline.add_pass(Tag(pass.tag), *renderable);
        // The pass gets plain pointers into the template, null for a state that the template
        // leaves unset.
        added.set_blend(pass.blend.get());
        added.set_depth_test(pass.depth_test.get());
        added.set_lighting(pass.lighting.get());
    }

    for (const PipelineTemplate::PostProcessorSlot &slot : tmpl_.postprocessors) {
        if (!slot.slot_name.empty()) {
            if (PostProcessor *bound = postprocessors_.at(slot.slot_name)) {
                pipeline.add_postprocessor(*bound);
                continue;
            }
        }
        if (!slot.postprocessor)
            continue;
        // The size is asked of the pipeline, since it may be smaller than the size requested.
        if (PostProcessor *created =
                slot.postprocessor->create(pipeline.get_width(), pipeline.get_height()))
            pipeline.add_postprocessor_owned(created);
    }
}

std::unique_ptr<Pipeline> PipelineBuilder::build(unsigned width, unsigned height) const
{
    return built(std::make_unique<Pipeline>(width, height, false));
}

std::unique_ptr<Pipeline> PipelineBuilder::build(const View &view) const
{
    return built(std::make_unique<Pipeline>(view));
}

std::unique_ptr<Pipeline> PipelineBuilder::build(const Framebuffer &framebuffer) const
{
    return built(std::make_unique<Pipeline>(framebuffer));
}

std::unique_ptr<Pipeline> PipelineBuilder::built(std::unique_ptr<Pipeline> pipeline) const
{
    build(*pipeline);
    return pipeline;
}

} // namespace Qor::GL
