#ifndef QOR_CORE_TESTCHILD_H_
#define QOR_CORE_TESTCHILD_H_

// Test helper: runs a function in a child process and collects its exit status and output.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Qor::Testing {

struct ChildResult {
    // The exit status, or minus the number of the signal that ended the child.
    int status = 0;
    std::string out;
    std::string err;
};

namespace Detail {

inline std::string take_file(int fd, const std::string &name)
{
    close(fd);
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    unlink(name.c_str());
    return text.str();
}

inline int make_temp_file(std::string &name)
{
    const char *dir = std::getenv("TMPDIR");
    name = std::string(dir && *dir ? dir : "/tmp") + "/qor-child-XXXXXX";
    return mkstemp(name.data());
}

} // namespace Detail

// The child's standard output and error go to files that are read back once it has ended;
// it leaves with the body's result through _exit, so no exit handler of the test runs twice.
inline ChildResult run_in_child(const std::function<int()> &body)
{
    std::string out_name, err_name;
    const int out = Detail::make_temp_file(out_name);
    const int err = Detail::make_temp_file(err_name);
    if (out < 0 || err < 0)
        return {-1000, "", "cannot create output files"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        int result = 127;
        try {
            result = body();
        } catch (...) {
        }
        _exit(result);
    }
    ChildResult result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        result.status = -1000;
    else
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.out = Detail::take_file(out, out_name);
    result.err = Detail::take_file(err, err_name);
    return result;
}

} // namespace Qor::Testing

#endif
