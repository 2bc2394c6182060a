#ifndef QOR_CORE_ERRORREPORTER_H_
#define QOR_CORE_ERRORREPORTER_H_

#include "core/noncopyable.h"

#include <exception>

namespace Qor::Debug {

// Shows an exception that nothing caught, in place of the default report. Reporters stack: the
// one constructed last is the innermost, and only the innermost is asked.
class ErrorReporter : private NonCopyable {
public:
    ErrorReporter();
    virtual ~ErrorReporter();

    // True when the error has been shown and the default report is to be skipped.
    virtual bool report_uncaught_exception(const std::exception &e) = 0;

    // The innermost reporter, or null when none exists.
    static ErrorReporter *get_innermost();

private:
    ErrorReporter *previous_;
};

} // namespace Qor::Debug

#endif
