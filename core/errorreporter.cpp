#include "core/errorreporter.h"

namespace Qor::Debug {

namespace {

ErrorReporter *innermost = nullptr;

} // namespace

ErrorReporter::ErrorReporter()
    : previous_(innermost)
{
    innermost = this;
}

ErrorReporter::~ErrorReporter()
{
    // Unlinked wherever it is, so that a reporter destroyed out of order leaves no dangling
    // pointer in the stack.
    ErrorReporter **link = &innermost;
    while (*link && *link != this)
        link = &(*link)->previous_;
    if (*link)
        *link = previous_;
}

ErrorReporter *ErrorReporter::get_innermost()
{
    return innermost;
}

} // namespace Qor::Debug
