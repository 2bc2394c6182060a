#ifndef QOR_DEMOSCENE_ACTION_H_
#define QOR_DEMOSCENE_ACTION_H_

#include "datafile/objectloader.h"

namespace Qor::DemoScene {

class Demo;

// Something the timeline drives: started at its start beat, told when the whole beat changes,
// ticked while it runs and ended at its end beat. One action may run several times (a defined
// action applied in several segments), so start must reset whatever a previous run left.
class Action {
public:
    // Base of the loaders of actions that sequence files create; names are looked up in the
    // demo's things map or its resource collection.
    class Loader : public DataFile::ObjectLoader<Action> {
    public:
        Loader(Action &action, Demo &demo);

        Demo &get_demo() const { return *demo; }

    private:
        Demo *demo;
    };

    virtual ~Action() = default;

    // std::logic_error "null <name>" for the first reference that is missing.
    virtual void validate() const = 0;
    // The duration is the largest float for always-running actions.
    virtual void start(float start_beat, float duration) = 0;
    virtual void beat(int whole_beat);
    virtual void tick(float beat, float delta);
    virtual void end(float end_beat);
};

} // namespace Qor::DemoScene

#endif
