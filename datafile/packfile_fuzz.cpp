// Pack files from outside, read from a file as the show reads its pack: the index is read from
// the file, which is then cut by as many bytes as the input's last byte says, as a pack cut or
// rewritten under a running show is; then every registered file is opened and read, every
// listed item loaded, and, into a collection of their own, every collection file. Errors of the
// index, of the items' statements and of a file read past the cut are data_error, and an item
// that its file does not define key_error.

#include "datafile/data_error.h"
#include "datafile/packsource.h"
#include "datafile/testpackreading.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <algorithm>

namespace {

using namespace Qor::DataFile;
using Qor::fuzz_check;

// The pack's file: removed as soon as it is made, so that nothing is left behind, and reached
// by its descriptor's path.
struct PackFile {
    PackFile()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/qor-packfile-XXXXXX";
        fd = ::mkstemp(name.data());
        fuzz_check(fd != -1, "cannot make the pack's file");
        ::unlink(name.c_str());
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void write(const uint8_t *data, size_t size) const
    {
        fuzz_check(::ftruncate(fd, 0) == 0, "cannot empty the pack's file");
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            fuzz_check(n > 0, "cannot write the pack's file");
            done += static_cast<size_t>(n);
        }
    }

    int fd;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const PackFile file;
    file.write(data, size);
    PackSource source;
    try {
        source.add_pack_file(file.path);
    } catch (const data_error &) {
        return 0;
    }
    const size_t cut = size > 0 ? data[size - 1] : 0;
    fuzz_check(::ftruncate(file.fd, static_cast<off_t>(size - std::min(cut, size))) == 0,
               "cannot cut the pack's file");
    Test::read_every_part(source, true);
    return 0;
}
