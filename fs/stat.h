#ifndef QOR_FS_STAT_H_
#define QOR_FS_STAT_H_

#include "core/timestamp.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qor::FS {

enum FileType : std::int32_t {
    OTHER = 0,
    REGULAR = 1,
    DIRECTORY = 2,
    SYMLINK = 3,
};

// The status of a file. A default-constructed Stat describes a missing file. The owner's and
// group's names are looked up on first request and kept, so one Stat must not be read from two
// threads at once.
class Stat {
public:
    struct OwnerInfo {
        std::uint32_t uid = 0;
        std::uint32_t gid = 0;
    };

    Stat() = default;
    // The status of an existing file owned by owner; the caller fills in the rest.
    explicit Stat(const OwnerInfo &owner)
        : exists(true)
        , owner_info_(owner)
    {}

    // Empty when the Stat has no owner info.
    const std::string &get_owner() const;
    const std::string &get_group() const;

    bool exists = false;
    FileType type = OTHER;
    std::int64_t size = 0;
    std::int64_t alloc_size = 0;
    Time::TimeStamp mtime;

private:
    void look_up_names() const;

    mutable std::string owner_;
    mutable std::string group_;
    std::optional<OwnerInfo> owner_info_;
};

} // namespace Qor::FS

#endif
