/*
 * Builds the message of a data_error as it is constructed and keeps the source and line beside it.
 */
#include "datafile/data_error.h"

#include "core/demangle.h"
#include "strings/formatter.h"

#include <typeinfo>

namespace Qor::DataFile {

namespace {

std::string located(const std::string &source, unsigned line, const std::string &message)
{
    return line ? format("%s:%d: %s", source, line, message) : format("%s: %s", source, message);
}

std::string describe(const std::exception &cause)
{
    // typeid of the reference gives the class of the exception thrown, not std::exception.
    return format("%s (%s)", Debug::demangle(typeid(cause)), cause.what());
}

} // namespace

data_error::data_error(const std::string &source, unsigned line, const std::string &message)
    : std::runtime_error(located(source, line, message))
    , source_(source)
    , line_(line)
{}

data_error::data_error(const std::string &source, unsigned line, const std::exception &cause)
    : data_error(source, line, describe(cause))
{}

// Does not go through located, so a line of 0 would be printed as it is.
data_error::data_error(const std::string &source, unsigned line, unsigned column,
                       const std::exception &cause)
    : std::runtime_error(format("%s:%d:%d: %s", source, line, column, describe(cause)))
    , source_(source)
    , line_(line)
{}

} // namespace Qor::DataFile
