#ifndef QOR_CORE_TYPE_MISMATCH_H_
#define QOR_CORE_TYPE_MISMATCH_H_

#include <stdexcept>
#include <typeinfo>

namespace Qor {

// A value read as another type than the one it holds.
class type_mismatch : public std::runtime_error {
public:
    type_mismatch(const std::type_info &expected, const std::type_info &actual);
};

} // namespace Qor

#endif
