// Uniform statements of any form loaded into a ProgramData, whose values are then uploaded to a
// program with uniforms of many types, plain and in a block. Errors must reach the caller as
// data_error; the only logic errors that bad data may cause are the loader's own.

#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Uniforms named as in the seeds, of the common types, in the default block and in a block.
const Qor::GL::Program &program()
{
    static const Qor::GL::Program program(
        "#version 330\n"
        "in vec4 vertex;\n"
        "uniform mat4 m;\n"
        "uniform vec3 v;\n"
        "uniform float f[3];\n"
        "uniform ivec2 i;\n"
        "layout(std140) uniform Block { mat3 r; vec4 c[2]; int n; };\n"
        "void main() { gl_Position = m * vertex + vec4(v, f[0] + f[1] + f[2]) +"
        " vec4(i, n, 0) + vec4(r[0], 0) + c[1]; }\n",
        "#version 330\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    return program;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::GL::ProgramData values;
    Qor::GL::Testing::load_checked(data, size, Qor::GL::ProgramData::Loader(values),
                                   {"std::logic_error (heterogeneous array contents)",
                                    "std::logic_error (empty uniform array)",
                                    "std::invalid_argument (ProgramData::uniform)"});
    Qor::GL::ProgramData copy(values);
    for (const std::string &name : copy.get_uniform_names())
        copy.get_uniform(name);
    program().bind();
    copy.apply();
    return 0;
}
