// Data files from outside, mostly JSON (the form that a first "[" or "{" selects): every
// statement is read. Every error reaches the caller as data_error.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > std::numeric_limits<unsigned>::max())
        return 0;
    Qor::IO::Memory io(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    try {
        Qor::DataFile::Parser parser(io, "fuzz");
        // A parser that never ends shows as a timeout.
        while (parser && parser.parse().valid) {
        }
    } catch (const Qor::DataFile::data_error &) {
    }
    return 0;
}
