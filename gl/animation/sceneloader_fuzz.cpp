// Scene files of any form: animated objects of a collection's object, placed by the statements
// of their blocks. Bad data must reach the caller as a data error that wraps no fault of the
// code; placements that are not finite are refused by design.

#include "datafile/collection.h"
#include "gl/animation/sceneloader.h"
#include "gl/render/object.h"
#include "gl/render/orderedscene.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor;
    DataFile::Collection collection;
    collection.add("cube", new GL::Object);
    GL::OrderedScene scene;
    GL::Scene::Loader::InstanceMap instances;
    GL::Testing::load_checked(data, size, GL::SceneLoader(scene, collection, &instances),
                              {"std::invalid_argument (AnimatedObject::Loader::position)",
                               "std::invalid_argument (AnimatedObject::Loader::rotation)",
                               "std::invalid_argument (AnimatedObject::Loader::scale)",
                               "std::invalid_argument (Transform::set_position)",
                               "std::invalid_argument (Transform::set_euler)",
                               "std::invalid_argument (Transform::set_rotation)",
                               "std::invalid_argument (Transform::set_scale)",
                               "std::invalid_argument (Transform::Loader::component)"});
    return 0;
}
