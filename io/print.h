#ifndef QOR_IO_PRINT_H_
#define QOR_IO_PRINT_H_

#include "io/base.h"
#include "strings/formatter.h"

#include <string>

namespace Qor::IO {

// Writes Qor::format(fmt, args...) to out.
template <typename... Args>
void print(Base &out, const std::string &fmt, const Args &...args)
{
    const std::string text = format(fmt, args...);
    out.write(text.data(), text.size());
}

} // namespace Qor::IO

#endif
