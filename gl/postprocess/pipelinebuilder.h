#ifndef QOR_GL_POSTPROCESS_PIPELINEBUILDER_H_
#define QOR_GL_POSTPROCESS_PIPELINEBUILDER_H_

#include "core/noncopyable.h"

#include <map>
#include <memory>
#include <string>

namespace Qor::GL {

class Framebuffer;
class Pipeline;
class PipelineTemplate;
class PostProcessor;
class Renderable;
class View;

// Builds pipelines from a template: the caller binds the template's renderable names and
// effect slot names to objects, which the pipelines borrow. The template must outlive the
// builder and every pipeline built from it.
class PipelineBuilder : private NonCopyable {
public:
    // The errors name the template by file_name, when one is given.
    explicit PipelineBuilder(const PipelineTemplate &tmpl, std::string file_name = {});

    // Binding a name again replaces the earlier binding. key_error with the name when no pass
    // of the template draws that renderable name.
    void set_renderable(const std::string &name, Renderable &renderable);
    // key_error with the name when no slot has it; unnamed slots cannot be bound.
    void set_postprocessor(const std::string &name, PostProcessor &postprocessor);

    // Sets HDR, alpha and the sample count (the most the template asks for that GL has;
    // invalid_operation "PipelineBuilder::build: ..." with the count needed and the count GL
    // has when that is fewer than it needs, and nothing is added), then adds a pass for every
    // template pass whose renderable is bound, and an effect for every slot: the bound one,
    // else a new one from the slot's template, owned by the pipeline.
    void build(Pipeline &pipeline) const;
    // A new pipeline of the size, the view's or the framebuffer's; nothing is left of it when
    // building fails.
    std::unique_ptr<Pipeline> build(unsigned width, unsigned height) const;
    std::unique_ptr<Pipeline> build(const View &view) const;
    std::unique_ptr<Pipeline> build(const Framebuffer &framebuffer) const;

private:
    std::unique_ptr<Pipeline> built(std::unique_ptr<Pipeline> pipeline) const;
    // The file's name, else "the pipeline template".
    std::string template_name() const;

    const PipelineTemplate &tmpl_;
    std::string file_name_;
    std::map<std::string, Renderable *> renderables_;
    std::map<std::string, PostProcessor *> postprocessors_;
};

} // namespace Qor::GL

#endif
