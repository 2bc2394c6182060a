#ifndef QOR_CORE_THROWHOOK_H_
#define QOR_CORE_THROWHOOK_H_

#include "core/backtrace.h"

// Every exception of the process passes through the program's own __cxa_throw (the object
// library qor_throwhook, linked into every executable), which can record where it was thrown.
namespace Qor::Debug {

// With on, each thread keeps the backtrace of the last exception that it throws. Meant to be
// set before other threads start.
void enable_exception_backtrace(bool on);

// The calling thread's backtrace of its last exception thrown while enabled.
const Backtrace &get_exception_backtrace();

namespace Detail {

// Called by the throw hook before each exception is thrown.
void note_throw() noexcept;

} // namespace Detail

} // namespace Qor::Debug

#endif
