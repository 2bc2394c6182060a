#ifndef QOR_DEMOSCENE_STAGE_H_
#define QOR_DEMOSCENE_STAGE_H_

#include "core/noncopyable.h"
#include "core/variant.h"
#include "datafile/derivedobjectloader.h"
#include "demoscene/action.h"
#include "gl/render/camera.h"

#include <map>
#include <memory>
#include <string>

namespace Qor::GL {
class Pipeline;
class View;
} // namespace Qor::GL

namespace Qor::DemoScene {

class Sequencer;

// One scene of the show with its camera. It builds the pipeline that draws it into a view, and
// makes its camera and other parts known to sequence files.
class Stage : private NonCopyable {
public:
    // Shows a stage in a view: the stage's camera and pipeline, the pipeline made for that
    // view when the stage has none for it yet.
    class UseInView : public Action {
    public:
        class Loader : public DataFile::DerivedObjectLoader<UseInView, Action::Loader> {
        public:
            Loader(UseInView &action, Demo &demo);

        private:
            void stage(const std::string &name);
            void view(const std::string &name);
        };

        UseInView() = default;
        UseInView(GL::View &view, Stage &stage);

        void validate() const override;
        // std::logic_error "null pipeline" when the stage makes none.
        void start(float start_beat, float duration) override;

    private:
        GL::View *view = nullptr;
        Stage *stage = nullptr;
    };

    // Gives a stage the view volume and placement of a camera of the resource collection.
    class SetCamera : public Action {
    public:
        class Loader : public DataFile::DerivedObjectLoader<SetCamera, Action::Loader> {
        public:
            Loader(SetCamera &action, Demo &demo);

        private:
            void camera(const std::string &name);
            void stage(const std::string &name);
        };

        SetCamera() = default;
        SetCamera(Stage &stage, const GL::Camera &camera);

        void validate() const override;
        void start(float start_beat, float duration) override;

    private:
        Stage *stage = nullptr;
        const GL::Camera *camera = nullptr;
    };

    Stage();
    virtual ~Stage();

    // Adds prefix + "camera" for the stage's camera (as a GL::Placeable).
    virtual void add_things(std::map<std::string, Variant> &things, const std::string &prefix);
    // The stage's own always-running actions; none by default.
    virtual void add_actions(Sequencer &sequencer);
    // Makes the pipeline that draws the stage into the view.
    virtual void create_pipeline(GL::View &view) = 0;

    // Placement, up direction, view volume and depth clip of the camera; a perspective
    // camera's aspect ratio stays the one the view gives.
    void set_camera(const GL::Camera &source);
    GL::Camera &get_camera() { return camera; }
    GL::Pipeline *get_pipeline() const { return pipeline.get(); }

protected:
    std::unique_ptr<GL::Pipeline> pipeline;
    GL::Camera camera;

private:
    // The view that the pipeline was made for.
    GL::View *pipeline_view = nullptr;
};

} // namespace Qor::DemoScene

#endif
