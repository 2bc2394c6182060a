/*
 * Carries out the two sequence actions that show a stage and set its camera. The loaders turn
 * names from a sequence file into pointers while the file is read, validate() rejects an action
 * with a null pointer, and start() then uses the pointers unchecked. Both actions work on the one
 * camera that the stage owns.
 */
#include "demoscene/stage.h"

#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "gl/postprocess/pipeline.h"
#include "gl/render/view.h"

#include <stdexcept>

namespace Qor::DemoScene {

Stage::UseInView::Loader::Loader(UseInView &action, Demo &demo)
    : DerivedObjectLoader(action, demo)
{
    add("stage", &Loader::stage);
    add("view", &Loader::view);
}

void Stage::UseInView::Loader::stage(const std::string &name)
{
    obj->stage = get_demo().get_thing<Stage>(name);
}

void Stage::UseInView::Loader::view(const std::string &name)
{
    obj->view = get_demo().get_thing<GL::View>(name);
}

Stage::UseInView::UseInView(GL::View &v, Stage &s)
    : view(&v)
    , stage(&s)
{}

void Stage::UseInView::validate() const
{
    if (!view)
        throw std::logic_error("null view");
    if (!stage)
        throw std::logic_error("null stage");
}

void Stage::UseInView::start(float, float)
{
    // Only the latest view is remembered, so starts in views A, B, A build three pipelines, while
    // A, A builds one.
    if (!stage->pipeline || stage->pipeline_view != view) {
        stage->create_pipeline(*view);
        if (!stage->pipeline)
            throw std::logic_error("null pipeline");
        stage->pipeline_view = view;
    }
    // The view gets the address of the stage's own camera, so a later set_camera() on the stage
    // changes that same object without another start().
    view->set_camera(&stage->camera);
    view->set_content(stage->pipeline.get());
}

Stage::SetCamera::Loader::Loader(SetCamera &action, Demo &demo)
    : DerivedObjectLoader(action, demo)
{
    add("camera", &Loader::camera);
    add("stage", &Loader::stage);
}

void Stage::SetCamera::Loader::camera(const std::string &name)
{
    obj->camera =
        &get_demo().get_resources().get<GL::Camera>(name);
}

void Stage::SetCamera::Loader::stage(const std::string &name)
{
    obj->stage = get_demo().get_thing<Stage>(name);
}

Stage::SetCamera::SetCamera(Stage &s, const GL::Camera &c)
    : stage(&s)
    , camera(&c)
{}

void Stage::SetCamera::validate() const
{
    if (!stage)
        throw std::logic_error("null stage");
    if (!camera)
        throw std::logic_error("null camera");
}

void Stage::SetCamera::start(float, float)
{
    stage->set_camera(*camera);
}

Stage::Stage() = default;

// Defined here because the header only forward-declares GL::Pipeline, and unique_ptr needs the
// complete type to delete it.
Stage::~Stage() = default;

void Stage::add_things(std::map<std::string, Variant> &things, const std::string &prefix)
{
    things[prefix + "camera"] = static_cast<GL::Placeable *>(&camera);
}

void Stage::add_actions(Sequencer &) {}

void Stage::set_camera(const GL::Camera &source)
{
    camera.set_object_matrix(source.get_matrix());
    camera.set_up_direction(source.get_up_direction());
    camera.copy_projection(source);
}

} // namespace Qor::DemoScene
