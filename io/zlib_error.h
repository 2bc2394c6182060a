#ifndef QOR_IO_ZLIB_ERROR_H_
#define QOR_IO_ZLIB_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::IO {

// A failure of zlib: "<where>: <zlib's text for the code>".
class zlib_error : public std::runtime_error {
public:
    zlib_error(const std::string &where, int code);

    int get_code() const { return code_; }

private:
    int code_;
};

} // namespace Qor::IO

#endif
