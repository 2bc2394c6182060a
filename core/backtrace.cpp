/*
 * Captures the call stack as raw addresses and names each one through the dynamic loader. The
 * names are looked up during the capture, so printing a backtrace later only formats stored text.
 */
#include "core/backtrace.h"

#include "core/demangle.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace Qor::Debug {

Backtrace::StackFrame Backtrace::StackFrame::resolve(const void *address)
{
    Dl_info info;
    // dladdr returns 0 for an address in no loaded object, and info is then not filled in.
    if (!dladdr(address, &info) || !info.dli_fname)
        return {address, "<unknown>", {}};
    // dli_sname is null when no known symbol fits the address, and a std::string must not be built
    // from null.
    return {address, info.dli_fname, info.dli_sname ? demangle(info.dli_sname) : std::string()};
}

Backtrace Backtrace::create()
{
    void *addresses[max_frames];
    int count = backtrace(addresses, max_frames);
    Backtrace result;
    for (int i = 0; i < count; ++i)
        result.frames_.push_back(StackFrame::resolve(addresses[i]));
    return result;
}

std::ostream &operator<<(std::ostream &stream, const Backtrace::StackFrame &frame)
{
    stream << frame.address;
    if (!frame.symbol.empty())
        stream << " in " << frame.symbol;
    return stream << " from " << frame.object;
}

std::ostream &operator<<(std::ostream &stream, const Backtrace &backtrace)
{
    for (const Backtrace::StackFrame &frame : backtrace.get_frames())
        stream << frame << '\n';
    return stream;
}

} // namespace Qor::Debug
