#ifndef QOR_IO_TESTFILESIZELIMIT_H_
#define QOR_IO_TESTFILESIZELIMIT_H_

// Lowers the process's file size limit for the tests, with SIGXFSZ ignored, so that the system
// takes a write up to the limit and refuses what goes past it with EFBIG. Both are restored at
// the end of the object's life, also where a test fails. Other output of the process to files
// is refused meanwhile: keep the checks outside.

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

namespace Qor::IO {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &saved_limit_) != 0)
            throw std::runtime_error("getrlimit");
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        if (sigaction(SIGXFSZ, &ignore, &saved_action_) != 0)
            throw std::runtime_error("sigaction");
        rlimit limit = saved_limit_;
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            sigaction(SIGXFSZ, &saved_action_, nullptr);
            throw std::runtime_error("setrlimit");
        }
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        sigaction(SIGXFSZ, &saved_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_limit_;
    struct sigaction saved_action_;
};

} // namespace Qor::IO

#endif
