/*
 * Default hooks that do nothing, so an action overrides only what it needs.
 */
#include "demoscene/action.h"

namespace Qor::DemoScene {

Action::Loader::Loader(Action &action, Demo &d)
    : DataFile::ObjectLoader<Action>(action)
    , demo(&d)
{}

void Action::beat(int) {}

void Action::tick(float, float) {}

void Action::end(float) {}

} // namespace Qor::DemoScene
