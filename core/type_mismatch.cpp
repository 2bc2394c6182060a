/*
 * Builds the two-line message from the demangled names, the expected type first and the actual one
 * below.
 */
#include "core/type_mismatch.h"

#include "core/demangle.h"
#include "strings/formatter.h"

namespace Qor {

type_mismatch::type_mismatch(const std::type_info &expected, const std::type_info &actual)
    : std::runtime_error(
          format("expected: %s\nactual: %s", Debug::demangle(expected), Debug::demangle(actual)))
{}

} // namespace Qor
