#ifndef QOR_SHOW_RESOURCES_H_
#define QOR_SHOW_RESOURCES_H_

#include "demoscene/resources.h"

namespace Qor::Show {

// The show's collection: its data directory with the page images, or its pack, and the font
// of the start prompt.
class Resources : public DemoScene::Resources {
public:
    Resources();
};

} // namespace Qor::Show

#endif
