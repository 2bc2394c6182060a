#ifndef QOR_CORE_STARTUPINFO_H_
#define QOR_CORE_STARTUPINFO_H_

#include <string>

namespace Qor {

// What the libraries below the application need of the start-up: the resolved path of the
// running program and the application name. The application object fills them in.
class StartupInfo {
public:
    // The program's path; null until set.
    static const char *get_command();
    static void set_command(const std::string &command);

    // Empty until an application is named.
    static const std::string &get_name();
    static void set_name(const std::string &name);
};

} // namespace Qor

#endif
