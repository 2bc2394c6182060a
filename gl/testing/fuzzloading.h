// For fuzz targets of loaders: bad data must come out of a load as a data_error, and that
// error must not wrap a fault of the code.
#ifndef QOR_GL_TESTING_FUZZLOADING_H_
#define QOR_GL_TESTING_FUZZLOADING_H_

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Qor::GL::Testing {

// Logic errors that bad data may cause: a bad escape in a string of the text or JSON form.
inline constexpr std::string_view parser_logic_errors[] = {
    "std::invalid_argument (c_unescape)", "std::invalid_argument (JsonParser::unescape)"};

// Fails when the cause of e ("source:line: cause" or "source: cause") is a logic error (or an
// allocation failure) other than the parsers' and the documented ones.
inline void check_cause(const DataFile::data_error &e,
                        std::initializer_list<std::string_view> documented = {})
{
    const std::string message = e.what();
    if (message.rfind(e.get_source() + ":", 0) != 0)
        return;
    const std::size_t space = message.find(' ', e.get_source().size());
    if (space == std::string::npos)
        return;
    const std::string_view cause = std::string_view(message).substr(space + 1);
    for (std::string_view allowed : parser_logic_errors)
        if (cause == allowed)
            return;
    for (std::string_view allowed : documented)
        if (cause == allowed)
            return;
    for (std::string_view fault : {"std::logic_error", "std::out_of_range", "std::length_error",
                                   "std::invalid_argument", "std::domain_error", "std::bad_"}) {
        if (cause.starts_with(fault))
            Qor::fuzz_fail("fault reported as a data error: %s", message.c_str());
    }
}

// Loads the data with loader (any DataFile loader) from a parser that detects the form; whether
// it loaded.
template <typename Loader>
bool load_checked(const std::uint8_t *data, std::size_t size, Loader &&loader,
                  std::initializer_list<std::string_view> documented = {})
{
    IO::Memory memory(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    try {
        DataFile::Parser parser(memory, "f");
        loader.load(parser);
        return true;
    } catch (const DataFile::data_error &e) {
        check_cause(e, documented);
        return false;
    }
}

} // namespace Qor::GL::Testing

#endif
