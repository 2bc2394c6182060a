#ifndef QOR_GL_TESTING_DATAERRORCAUSE_H_
#define QOR_GL_TESTING_DATAERRORCAUSE_H_

#include "datafile/data_error.h"

#include <cstddef>
#include <string>

namespace Qor::GL::Testing {

// The cause that a data error wraps, "Type (text)" after "source: " or "source:line: "; empty
// for a message of another form.
inline std::string data_error_cause(const DataFile::data_error &e)
{
    const std::string message = e.what();
    if (message.rfind(e.get_source() + ":", 0) != 0)
        return {};
    const std::size_t space = message.find(' ', e.get_source().size());
    if (space == std::string::npos)
        return {};
    return message.substr(space + 1);
}

} // namespace Qor::GL::Testing

#endif
