// Program files of any form: attribute bindings and shader sources, compiled and linked by the
// driver when the load finishes. Bad data must come out as a data_error that wraps no fault of
// the code, or as the driver's compile_error.

#include "gl/compile_error.h"
#include "gl/program.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Qor::GL::Program program;
    try {
        Qor::GL::Testing::load_checked(data, size, Qor::GL::Program::Loader(program));
    } catch (const Qor::GL::compile_error &) {
    }
    return 0;
}
