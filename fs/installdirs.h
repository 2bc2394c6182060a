#ifndef QOR_FS_INSTALLDIRS_H_
#define QOR_FS_INSTALLDIRS_H_

#include "fs/path.h"

// The directories of the installation that the running program belongs to, found from the
// directory d of the program's file (the file that runs, StartupInfo::get_program) and the
// application name:
//
//   d is ".../bin" or ".../sbin"  ".../etc" (above "usr": "/etc"), ".../share/<name>",
//                                 ".../lib/<name>"
//   d is ".../MacOS"              d, ".../Resources", d
//   anywhere else                 d for all three
//
// Each throws std::logic_error "no startup command" before the application start-up.
namespace Qor::FS {

Path get_sys_conf_dir();
Path get_sys_data_dir();
Path get_sys_lib_dir();

inline Path sys_conf_dir()
{
    return get_sys_conf_dir();
}

inline Path sys_data_dir()
{
    return get_sys_data_dir();
}

inline Path sys_lib_dir()
{
    return get_sys_lib_dir();
}

} // namespace Qor::FS

#endif
