/*
 * Stores the Display reference and answers false to each uncaught exception.
 */
#include "graphics/errordialog.h"

namespace Qor::Graphics {

ErrorDialog::ErrorDialog(Display &display)
    : display_(display)
{}

bool ErrorDialog::report_uncaught_exception(const std::exception &)
{
    return false;
}

} // namespace Qor::Graphics
