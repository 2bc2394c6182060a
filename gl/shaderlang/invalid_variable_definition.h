#ifndef QOR_GL_SHADERLANG_INVALID_VARIABLE_DEFINITION_H_
#define QOR_GL_SHADERLANG_INVALID_VARIABLE_DEFINITION_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// A definition of a standard shader variable that cannot be used; the message names the problem.
class invalid_variable_definition : public std::invalid_argument {
public:
    explicit invalid_variable_definition(const std::string &problem)
        : std::invalid_argument(problem)
    {}
};

} // namespace Qor::GL

#endif
