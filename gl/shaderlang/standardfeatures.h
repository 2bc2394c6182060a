#ifndef QOR_GL_SHADERLANG_STANDARDFEATURES_H_
#define QOR_GL_SHADERLANG_STANDARDFEATURES_H_

#include "datafile/objectloader.h"

#include <string>

namespace Qor::GL {

// The rendering features of a program of standard shaders, which ProgramBuilder writes.
struct StandardFeatures {
    // One keyword per field, each with the field's one value; "normalmap" is another name for
    // "normal_map". Makes no GL call.
    class Loader : public DataFile::ObjectLoader<StandardFeatures> {
    public:
        explicit Loader(StandardFeatures &features);
    };

    bool texture = false;
    bool material = false;
    bool lighting = false;
    unsigned max_lights = 1;
    bool skylight = false; // with lighting only
    bool fog = false;
    bool specular = false; // with lighting only
    bool normal_map = false;
    bool shadow = false;
    bool reflection = false;
    bool clipping = false;
    unsigned max_clip_planes = 1;
    // Fragment inputs come from a geometry stage, which the caller supplies.
    bool geometry = false;
    // Fixed-function built-in variables and the qualifiers of GLSL before 1.30.
    bool legacy;
    // Custom variable definitions, each ended by ";".
    std::string custom;

    // Legacy when the current context's GLSL version is below 1.30.
    StandardFeatures();
    // Without asking a GL context.
    explicit StandardFeatures(bool legacy_);

    // The letters of the features that the standard variables' conditions test.
    std::string create_flags() const;
};

} // namespace Qor::GL

#endif
