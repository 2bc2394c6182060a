#ifndef QOR_SHOW_SERVEDSUBDIRECTORIES_H_
#define QOR_SHOW_SERVEDSUBDIRECTORIES_H_

// The subdirectories of the show's data directory whose files it serves beside the directory's
// own: the show opens its data with them, and qor-pack packs them by default. A header alone,
// so that the tool takes the list without linking the show.

#include <string>
#include <vector>

namespace Qor::Show {

inline const std::vector<std::string> served_subdirectories = {"pages"};

} // namespace Qor::Show

#endif
