#ifndef QOR_GL_ANIMATION_FUZZCHECK_H_
#define QOR_GL_ANIMATION_FUZZCHECK_H_

// What the fuzz targets of the animation loaders share: the items that their inputs may name,
// and the errors that bad data may legitimately cause.

#include "datafile/data_error.h"
#include "gl/animation/testitems.h"
#include "gl/testing/dataerrorcause.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Qor::GL::Testing {

// An armature "arm.arma", a pose "p.pose" of it and a keyframe "k.kframe" with that pose.
inline void add_fuzz_items(AnimationItems &items)
{
    items.add_text("arm.arma", "link \"root\" { base 0 1 0; };"
                               "link \"arm\" { parent \"root\"; base 1 1 0; };"
                               "link \"hand\" { parent \"arm\"; index 5; };");
    items.add_text("p.pose", "armature \"arm.arma\"; link \"root\" { rotation 0.5 0 0 1; };"
                             "link \"hand\" { rotation 1 1 0 0; };");
    items.add_text("k.kframe", "position 1 2 3; uniforms { uniform \"u\" 1; }; pose \"p.pose\";");
}

// Logic errors are faults unless the loaders document them for bad data.
inline bool is_documented(const std::string &cause)
{
    for (const char *allowed :
         {"std::logic_error (Armature must be specified first)",
          "std::logic_error (can't use both slopes and control keyframes in same segment)",
          "std::invalid_argument (Animation::add_keyframe)",
          "Qor::GL::invalid_operation (Animation::add_keyframe)",
          "Qor::GL::invalid_operation (Pose::set_armature)",
          "std::out_of_range (link index above 65535)",
          // an interval that is not a number of microseconds
          "std::domain_error (TimeDelta::operator*)",
          // the data-file parsers' errors for a bad escape in a string
          "std::invalid_argument (c_unescape)", "std::invalid_argument (JsonParser::unescape)"}) {
        if (cause == allowed)
            return true;
    }
    for (const char *fault : {"std::logic_error", "std::out_of_range", "std::length_error",
                              "std::invalid_argument", "std::domain_error", "std::bad_",
                              "Qor::GL::invalid_operation"}) {
        if (cause.rfind(fault, 0) == 0)
            return false;
    }
    return true;
}

inline void check(const DataFile::data_error &e)
{
    const std::string cause = data_error_cause(e);
    if (!cause.empty() && !is_documented(cause)) {
        std::fprintf(stderr, "fault reported as a data error: %s\n", e.what());
        std::abort();
    }
}

} // namespace Qor::GL::Testing

#endif
