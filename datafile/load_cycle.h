#ifndef QOR_DATAFILE_LOAD_CYCLE_H_
#define QOR_DATAFILE_LOAD_CYCLE_H_

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::DataFile {

// An item was asked for while it loads, directly or through the items that its load asked for;
// the message is the circle of their names in the order they were asked for, from the item to
// itself: "a.node" -> "b.node" -> "a.node". Where a collection file that stored an item of the
// circle on its request goes on loading past it (a pack's loads whole), the file's place
// follows that item, and the items after it are the file's: "s.node" -> "base" -> x.qdp/x.coll
// -> "derived" -> "s.node".
class load_cycle : public std::runtime_error {
public:
    struct Link {
        std::string name;
        // The place of the collection file that goes on past the item, or empty.
        std::string file;
    };

    explicit load_cycle(const std::vector<Link> &circle);
};

} // namespace Qor::DataFile

#endif
