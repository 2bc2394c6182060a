#ifndef QOR_CORE_STARTUPINFO_H_
#define QOR_CORE_STARTUPINFO_H_

#include <string>

namespace Qor {

// What the libraries below the application need of the start-up: the program's path as the
// command started it, the file that the system runs, and the application name. The application
// object fills them in.
class StartupInfo {
public:
    // The program's path as the command reached it; null until set.
    static const char *get_command();
    static void set_command(const std::string &command);

    // The file of the running program, whatever name started it, which its installation is
    // found from; empty until set.
    static const std::string &get_program();
    static void set_program(const std::string &program);

    // Empty until an application is named.
    static const std::string &get_name();
    static void set_name(const std::string &name);
};

} // namespace Qor

#endif
