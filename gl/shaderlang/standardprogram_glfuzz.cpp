// Program files with standard shaders: the features of the "standard" keyword, the sources the
// program builder writes for them, compiled and linked by the driver. Bad data must come out as
// a data_error that wraps no fault of the code; arrays beyond the context's limits are refused
// with std::out_of_range, and compile_error, the driver's or the builder's for too many
// varyings, is wrapped like any other.

#include "gl/program.h"
#include "gl/shaderlang/programbuilder.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Qor::GL::Program program;
    Qor::GL::Testing::load_checked(data, size, Qor::GL::Program::Loader(program),
                                   {"std::out_of_range (ProgramBuilder::add_shaders)"});
    return 0;
}
