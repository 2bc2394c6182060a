#ifndef QOR_GL_EXTENSIONS_DETECTION_H_
#define QOR_GL_EXTENSIONS_DETECTION_H_

// The text handling of the detection, apart from the driver.

#include "gl/extensions/version.h"

#include <set>
#include <string>

namespace Qor::GL {

// A version as the driver reports it: after an optional prefix, up to the first blank.
Version parse_driver_version(const std::string &text, const std::string &prefix);
// The names in a list separated by blanks, tabs and line breaks.
std::set<std::string> split_names(const std::string &list);
// What is switched off on a renderer; reads the GL version only when the renderer matches.
void apply_renderer_rule(std::set<std::string> &disabled, const std::string &renderer,
                         const Version &(*gl_version)());

} // namespace Qor::GL

#endif
