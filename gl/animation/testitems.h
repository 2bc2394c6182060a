#ifndef QOR_GL_ANIMATION_TESTITEMS_H_
#define QOR_GL_ANIMATION_TESTITEMS_H_

// A collection of the animation item types over texts given by name, for the tests and the
// fuzz targets.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"

#include <list>
#include <string>

namespace Qor::GL::Testing {

class AnimationItems : public DataFile::Collection {
public:
    AnimationItems()
    {
        add_type<Armature>().keyword("armature").suffix(".arma");
        add_type<Pose>().keyword("pose");
        add_type<KeyFrame>().keyword("keyframe").suffix(".kframe");
        add_source(source_);
    }

    // The item file of that name, loaded when first asked for.
    void add_text(const std::string &name, const std::string &text)
    {
        texts_.push_back(text);
        source_.add_object(name, texts_.back().c_str());
    }

private:
    std::list<std::string> texts_;
    DataFile::BuiltinSource source_;
};

} // namespace Qor::GL::Testing

#endif
