#ifndef QOR_GL_RESOURCES_RESOURCES_H_
#define QOR_GL_RESOURCES_RESOURCES_H_

#include "datafile/collection.h"

namespace Qor::DataFile {
class BuiltinSource;
}

namespace Qor::GL {

// The collection of GL items: textures and shader modules, by name.
class Resources : public virtual DataFile::Collection {
public:
    Resources();

    // Whether colour images are stored as sRGB textures.
    void set_srgb_conversion(bool srgb) { srgb_conversion_ = srgb; }
    bool get_srgb_conversion() const { return srgb_conversion_; }

    // The process-wide source of the built-in shader modules, registered anew on every call.
    static DataFile::BuiltinSource &get_builtins();

private:
    bool srgb_conversion_ = false;
};

} // namespace Qor::GL

#endif
