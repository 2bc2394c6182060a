// Uniform statements of any form loaded into a ProgramData. Errors must reach the caller as
// data_error; the only logic errors that bad data may cause are the loader's own.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/programdata.h"
#include "gl/testing/dataerrorcause.h"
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
    const std::string cause = Qor::GL::Testing::data_error_cause(e);
    if (!cause.empty() && !is_documented(cause)) {
        std::fprintf(stderr, "fault reported as a data error: %s\n", e.what());
        std::abort();
    }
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
    return 0;
}
