#ifndef QOR_IO_PRINT_H_
#define QOR_IO_PRINT_H_

#include "io/base.h"
#include "strings/formatter.h"

#include <cstddef>
#include <string>

namespace Qor::IO {

// Writes size bytes in pieces that one write can take, until all are written or out takes
// nothing more; returns how many were written.
std::size_t write_all(Base &out, const char *data, std::size_t size);

// Writes Qor::format(fmt, args...) to out.
template <typename... Args>
void print(Base &out, const std::string &fmt, const Args &...args)
{
    const std::string text = format(fmt, args...);
    write_all(out, text.data(), text.size());
}

} // namespace Qor::IO

#endif
