// Scene files of any form: animated objects of a collection's object, placed by the statements
// of their blocks. Bad data must reach the caller as a data error that wraps no fault of the
// code.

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
    GL::Testing::load_checked(data, size, GL::SceneLoader(scene, collection, &instances));
    return 0;
}
