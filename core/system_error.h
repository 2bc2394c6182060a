#ifndef QOR_CORE_SYSTEM_ERROR_H_
#define QOR_CORE_SYSTEM_ERROR_H_

#include <climits>
#include <stdexcept>
#include <string>

namespace Qor {

// A failed system call: "place: reason".
class system_error : public std::runtime_error {
public:
    static constexpr int no_code = INT_MIN;

    // The reason is the system's text for code, or for the current errno when code is -1.
    explicit system_error(const std::string &place, int code = -1);
    // The reason is given as text; the code is no_code.
    system_error(const std::string &place, const std::string &text);

    int get_code() const { return code_; }

    static std::string get_message(int code);

private:
    int code_;
};

} // namespace Qor

#endif
