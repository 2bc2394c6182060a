#ifndef QOR_PACK_INPUTFILE_H_
#define QOR_PACK_INPUTFILE_H_

#include "tools/pack/descriptor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace Qor::Pack {

// A regular file of a directory, read to its end whatever size it reports (files of /proc
// report none), and refused, naming it, when it changes as it is read: the pack would hold a
// torn copy.
class InputFile {
public:
    // The entry name of the directory open as dir_fd, links followed; shown names it in errors.
    InputFile(int dir_fd, const std::string &name, const std::string &shown);

    // Hands the bytes to sink block by block, from the start to the end; the count handed.
    std::uint64_t read(const std::function<void(std::string_view)> &sink);
    std::string read_all();

private:
    void check_unchanged(std::uint64_t count) const;

    std::string shown_;
    Descriptor fd_;
    struct stat before_ {};
};

} // namespace Qor::Pack

#endif
