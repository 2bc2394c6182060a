#ifndef QOR_GL_RENDER_LOADBLOCK_H_
#define QOR_GL_RENDER_LOADBLOCK_H_

#include "datafile/loader.h"

namespace Qor::DataFile {
class Collection;
}

namespace Qor::GL {

// For loader actions: loads the current statement's block into object with L, built on the
// collection when the outer loader has one.
template <typename L, typename T>
void load_block(DataFile::Loader &outer, DataFile::Collection *collection, T &object)
{
    if (collection) {
        L loader(object, *collection);
        outer.load_sub(loader);
    } else {
        L loader(object);
        outer.load_sub(loader);
    }
}

} // namespace Qor::GL

#endif
