/*
 * Bounds-checked access to a match's groups; after a failed match even 0 throws.
 */
#include "strings/regmatch.h"

#include <stdexcept>

namespace Qor {

const RegMatch::Group &RegMatch::group(unsigned i) const
{
    if (i >= groups_.size())
        throw std::out_of_range("RegMatch::group");
    return groups_[i];
}

} // namespace Qor
