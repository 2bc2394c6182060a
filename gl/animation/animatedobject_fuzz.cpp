// Placement statements of animated objects in any form. Bad data must reach the caller as a
// data error that wraps no fault of the code.

#include "gl/animation/animatedobject.h"
#include "gl/render/object.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor;
    const GL::Object object;
    GL::AnimatedObject instance(object);
    GL::Testing::load_checked(data, size, GL::AnimatedObject::Loader(instance));
    return 0;
}
