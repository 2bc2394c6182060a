#ifndef QOR_DATAFILE_LOAD_CYCLE_H_
#define QOR_DATAFILE_LOAD_CYCLE_H_

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::DataFile {

// An item was asked for while it loads, directly or through the items that its load asked for;
// the message is the circle of their names in the order they were asked for, from the item to
// itself: "a.node" -> "b.node" -> "a.node".
class load_cycle : public std::runtime_error {
public:
    explicit load_cycle(const std::vector<std::string> &circle);
};

} // namespace Qor::DataFile

#endif
