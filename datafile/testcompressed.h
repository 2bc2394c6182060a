#ifndef QOR_DATAFILE_TESTCOMPRESSED_H_
#define QOR_DATAFILE_TESTCOMPRESSED_H_

// Text compressed as the "__z;" statement reads it, for the tests.

#include "io/memory.h"
#include "io/zlibcompressed.h"

#include <string>

namespace Qor::DataFile::Test {

inline std::string compressed(const std::string &text)
{
    std::string buffer(text.size() + 256, '\0');
    IO::Memory memory(buffer.data(), buffer.size(), IO::M_WRITE);
    {
        IO::ZlibCompressed zlib(memory, IO::M_WRITE, 9);
        zlib.write(text.data(), text.size());
    }
    buffer.resize(memory.tell());
    return buffer;
}

} // namespace Qor::DataFile::Test

#endif
