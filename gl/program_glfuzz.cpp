// Program files of any form: attribute bindings and shader sources, compiled and linked by the
// driver when the load finishes. Bad data must come out as a data_error that wraps no fault of
// the code; the driver's compile_error, of a shader or of the link, is wrapped like any other.

#include "gl/program.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Qor::GL::Program program;
    Qor::GL::Testing::load_checked(data, size, Qor::GL::Program::Loader(program));
    return 0;
}
