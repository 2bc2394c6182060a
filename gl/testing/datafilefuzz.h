// Checks that fuzz targets of data-file loaders share.
#ifndef QOR_GL_TESTING_DATAFILEFUZZ_H_
#define QOR_GL_TESTING_DATAFILEFUZZ_H_

#include "datafile/data_error.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace Qor::GL::Testing {

[[noreturn]] inline void fuzz_failure(const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

// A data_error that wraps a logic error points at a fault, not at bad data, unless its cause
// ("Type (text)") is one of the documented refusals or a bad escape in a data-file string.
inline void check_cause(const DataFile::data_error &e,
                        std::initializer_list<const char *> documented)
{
    // "source: cause" or "source:line: cause"
    const std::string message = e.what();
    if (message.rfind(e.get_source() + ":", 0) != 0)
        return;
    const std::size_t space = message.find(' ', e.get_source().size());
    if (space == std::string::npos)
        return;
    const std::string cause = message.substr(space + 1);
    for (const char *allowed : documented)
        if (cause == allowed)
            return;
    if (cause == "std::invalid_argument (c_unescape)" ||
        cause == "std::invalid_argument (JsonParser::unescape)")
        return;
    for (const char *fault : {"std::logic_error", "std::out_of_range", "std::length_error",
                              "std::invalid_argument", "std::domain_error", "std::bad_",
                              "Qor::GL::invalid_operation", "Qor::GL::unsupported_extension"}) {
        if (cause.rfind(fault, 0) == 0)
            fuzz_failure("fault reported as a data error: " + message);
    }
}

} // namespace Qor::GL::Testing

#endif
