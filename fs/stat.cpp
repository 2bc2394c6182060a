#include "fs/stat.h"

#include "strings/formatter.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <vector>

namespace Qor::FS {

namespace {

// Calls a getpwuid_r-like lookup with a buffer that grows while the entry does not fit.
// Returns the name found, or the id in decimal when there is no entry or the lookup fails.
template <typename Entry, typename Lookup, typename Name>
std::string look_up_name(std::uint32_t id, Lookup lookup, Name name)
{
    std::vector<char> buffer(1024);
    for (;;) {
        Entry entry;
        Entry *found = nullptr;
        int error = lookup(id, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found)
            return name(*found);
        return format("%d", id);
    }
}

} // namespace

const std::string &Stat::get_owner() const
{
    if (owner_.empty())
        look_up_names();
    return owner_;
}

const std::string &Stat::get_group() const
{
    if (group_.empty())
        look_up_names();
    return group_;
}

void Stat::look_up_names() const
{
    if (!owner_info_)
        return;
    owner_ = look_up_name<passwd>(owner_info_->uid, getpwuid_r,
                                  [](const passwd &entry) { return entry.pw_name; });
    group_ = look_up_name<group>(owner_info_->gid, getgrgid_r,
                                 [](const group &entry) { return entry.gr_name; });
}

} // namespace Qor::FS
