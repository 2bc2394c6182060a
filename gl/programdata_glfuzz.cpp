// Uniform statements of any form loaded into a ProgramData, whose values are then uploaded to a
// program with uniforms of many types, plain and in a block. Errors must reach the caller as
// data_error; the only logic errors that bad data may cause are the loader's own.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool is_documented(const std::string &cause)
{
    for (const char *allowed :
         {"std::logic_error (heterogeneous array contents)", "std::logic_error (empty uniform array)",
          "std::invalid_argument (ProgramData::uniform)",
          // the data-file parsers' errors for a bad escape in a string
          "std::invalid_argument (c_unescape)", "std::invalid_argument (JsonParser::unescape)"}) {
        if (cause == allowed)
            return true;
    }
    for (const char *fault : {"std::logic_error", "std::out_of_range", "std::length_error",
                              "std::invalid_argument", "std::domain_error", "std::bad_"}) {
        if (cause.rfind(fault, 0) == 0)
            return false;
    }
    return true;
}

void check(const Qor::DataFile::data_error &e)
{
    // "source: cause" or "source:line: cause"
    const std::string message = e.what();
    if (message.rfind(e.get_source() + ":", 0) != 0)
        return;
    const std::size_t space = message.find(' ', e.get_source().size());
    if (space == std::string::npos)
        return;
    if (!is_documented(message.substr(space + 1))) {
        std::fprintf(stderr, "fault reported as a data error: %s\n", message.c_str());
        std::abort();
    }
}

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

void upload(const Qor::GL::ProgramData &values)
{
    program().bind();
    values.apply();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::IO::Memory memory(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    Qor::GL::ProgramData values;
    try {
        Qor::DataFile::Parser parser(memory, "f");
        Qor::GL::ProgramData::Loader(values).load(parser);
    } catch (const Qor::DataFile::data_error &e) {
        check(e);
    }
    Qor::GL::ProgramData copy(values);
    for (const std::string &name : copy.get_uniform_names())
        copy.get_uniform(name);
    upload(copy);
    return 0;
}
