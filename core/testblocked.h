#ifndef QOR_CORE_TESTBLOCKED_H_
#define QOR_CORE_TESTBLOCKED_H_

// Test helper: waits until a thread of this process is blocked in a given system call, so that
// a test reaches the path it means to instead of hoping that a sleep was long enough.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace Qor::Testing {

inline pid_t thread_id()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// False when the thread is not blocked in the call within 20 seconds.
inline bool wait_until_blocked(pid_t thread, long call)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream state(path);
        std::string current;
        if (state >> current && current == std::to_string(call))
            return true;
        std::this_thread::yield();
    }
    return false;
}

} // namespace Qor::Testing

#endif
