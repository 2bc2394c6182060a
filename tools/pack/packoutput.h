#ifndef QOR_PACK_PACKOUTPUT_H_
#define QOR_PACK_PACKOUTPUT_H_

#include "tools/pack/descriptor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Qor::Pack {

// A file of this run's own beside the pack (the pack's name, ".part-" and six characters; the
// name shortened to fit the file system's limit), renamed over the pack when it is complete, so
// that a failed run leaves no broken pack, keeps the one it would have replaced, and two runs at
// once never write into one file nor remove each other's. Until then it is removed when its
// owner goes, and also when any signal that can be caught ends the run (remove_on_signals):
// only SIGKILL leaves it. Once the pack is in place the run has done its work: those signals
// stay blocked from the rename on, so that the run ends as finished. One at a time.
class PackOutput {
public:
    // The file made with the mode given, beside path, which names the pack itself (no link).
    PackOutput(const std::string &path, mode_t mode);
    ~PackOutput();
    PackOutput(const PackOutput &) = delete;
    PackOutput &operator=(const PackOutput &) = delete;

    void write(std::string_view bytes);
    // Where the next write goes.
    void seek(std::uint64_t offset);
    // The file takes the pack's place; the ending signals stay blocked.
    void commit();

    // The signals that end the program, all that can be caught (SIGINT, SIGTERM, SIGHUP,
    // SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, the real-time ones, ...), remove the file before they
    // end it as they would have; those that the program was started to ignore stay ignored.
    static void remove_on_signals();

private:
    // Closes and removes the file.
    void discard();

    std::string path_;
    std::string temporary_;
    Descriptor fd_;
    bool committed_ = false;
};

} // namespace Qor::Pack

#endif
