#ifndef QOR_GRAPHICS_ERRORDIALOG_H_
#define QOR_GRAPHICS_ERRORDIALOG_H_

#include "core/errorreporter.h"

#include <exception>

namespace Qor::Graphics {

class Display;

// The error reporter of a Display. It shows nothing, so the default report of an uncaught
// exception is printed.
class ErrorDialog : public Debug::ErrorReporter {
public:
    explicit ErrorDialog(Display &display);

    bool report_uncaught_exception(const std::exception &e) override;

    Display &get_display() const { return display_; }

private:
    Display &display_;
};

} // namespace Qor::Graphics

#endif
