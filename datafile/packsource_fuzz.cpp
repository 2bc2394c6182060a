// Pack files from outside: the index is read from the input, then every registered file is
// opened and read, every listed item loaded, and, into a collection of their own, every
// collection file. Errors of the index (also one that lists no file), of a file placed outside
// the pack and of the items' statements are data_error, and an item that its file does not
// define key_error; a pack that was taken opens every file.

#include "datafile/data_error.h"
#include "datafile/packsource.h"
#include "datafile/testpackreading.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <limits>

using namespace Qor::DataFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > std::numeric_limits<unsigned>::max())
        return 0;
    Qor::IO::Memory io(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    PackSource source;
    try {
        source.add_pack_io(io, "fuzz");
    } catch (const data_error &) {
        return 0;
    }
    Test::read_every_part(source, false);
    return 0;
}
