#ifndef QOR_DATAFILE_ACTIONKEY_H_
#define QOR_DATAFILE_ACTIONKEY_H_

#include <compare>
#include <string>

namespace Qor::DataFile {

// A loader action's place: keyword, then signature, each ordered byte-wise.
struct ActionKey {
    std::string keyword;
    std::string signature;

    auto operator<=>(const ActionKey &) const = default;
};

} // namespace Qor::DataFile

#endif
