#ifndef QOR_GL_OUT_OF_MEMORY_H_
#define QOR_GL_OUT_OF_MEMORY_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// GL could not allocate the storage that an operation asked for; the message names the
// operation.
class out_of_memory : public std::runtime_error {
public:
    explicit out_of_memory(const std::string &operation)
        : std::runtime_error(operation)
    {}
};

// GL tells of a failed allocation only through its error flags, which earlier calls may have
// left set: clear them before the allocating call, and check after it, which throws
// out_of_memory(operation) when GL ran out.
void clear_gl_errors();
void check_allocation(const char *operation);

} // namespace Qor::GL

#endif
