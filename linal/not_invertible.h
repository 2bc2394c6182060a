#ifndef QOR_LINAL_NOT_INVERTIBLE_H_
#define QOR_LINAL_NOT_INVERTIBLE_H_

#include <stdexcept>

namespace Qor::LinAl {

// A matrix inversion met a pivot of exactly zero.
class not_invertible : public std::domain_error {
public:
    not_invertible()
        : std::domain_error("")
    {}
};

} // namespace Qor::LinAl

#endif
