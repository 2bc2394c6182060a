#ifndef QOR_CORE_APPLICATION_H_
#define QOR_CORE_APPLICATION_H_

#include "core/noncopyable.h"

#include <atomic>
#include <string>

namespace Qor {

// The one application object of a program. A program defines one class derived from
// RegisteredApplication<T>; the library's main calls run, which creates that class, runs its
// main and turns the outcome into the exit status:
//
//   the result of main()  the application ended normally (0 unless it passed another code)
//   1                     a usage_error while the application was created (help included)
//   124                   any other exception from creation or main()
//   126                   no application class is registered
class Application : private NonCopyable {
public:
    // Creates the registered application class; exactly one may exist per process.
    class Starter {
    public:
        // Registers this starter; a second one throws std::logic_error.
        Starter();
        virtual ~Starter() = default;
        // Returns a new application owned by the caller.
        virtual Application *create_app(int argc, char **argv) = 0;
    };

    // An empty name takes the file name of the running program. Throws std::logic_error while
    // another application is running.
    explicit Application(const std::string &name = std::string());
    virtual ~Application() = default;

    // Calls tick until exit is called, at least once; returns the exit code. Overrides do
    // their own start-up first and then call this.
    virtual int main();

    // Ends main after the running tick returns. Safe to call in a signal handler.
    void exit(int code);

    // Forwards the signal to sighandler of the running application.
    void catch_signal(int signum);

    // The whole life of the registered application; data is handed to created, which may be
    // null, once the application exists.
    static int run(int argc, char **argv, void *data = nullptr, void (*created)(void *) = nullptr);

    // Records the program's path as argv0 reaches it, and the file that the system runs (the
    // program's file, which names the application and its installation); once per process.
    static void set_startup_info(const char *argv0, void *data);

    static const std::string &get_name();
    // The program's path as argv0 reaches it, a bare name looked up in PATH as the shell does;
    // null before set_startup_info.
    static const char *get_startup_command();

protected:
    virtual void tick() {}
    // Runs inside a signal handler: only what is safe there.
    virtual void sighandler(int) {}

private:
    static void handle_signal(int signum);

    // exit may be called from a signal handler: both are lock-free atomics.
    std::atomic<bool> done_ = false;
    std::atomic<int> exit_code_ = 0;
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
};

} // namespace Qor

#endif
