#include "io/console.h"

#include "core/system_error.h"

#include <cerrno>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Qor::IO {

namespace {

// The input terminal as it was when the input console was made. Plain data, so it is ready
// before any static constructor runs and outlives the consoles.
termios startup_attributes;
bool startup_saved = false;
// Restoring at exit is only for what this program changed: a background program that never
// touched the terminal would otherwise be stopped by SIGTTOU.
bool attributes_changed = false;

} // namespace

Console &cin = Console::instance(0);
Console &cout = Console::instance(1);
Console &cerr = Console::instance(2);

Console &Console::instance(int n)
{
    if (n < 0 || n > 2)
        throw std::invalid_argument("Console::instance");
    static Console consoles[3] = {Console(0), Console(1), Console(2)};
    return consoles[n];
}

Console::Console(int n)
    : DescriptorStream(n)
    , stream_(n)
{
    set_mode(n == 0 ? M_READ : M_WRITE);
    if (n == 0) {
        startup_saved = tcgetattr(0, &startup_attributes) == 0;
        set_events(P_INPUT);
    }
}

Console::~Console()
{
    if (stream_ == 0 && startup_saved && attributes_changed)
        tcsetattr(0, TCSADRAIN, &startup_attributes);
}

void Console::set_local_echo(bool on)
{
    check_access(M_READ);
    termios attributes;
    if (tcgetattr(handle_.get_fd(), &attributes) != 0)
        return;
    if (on)
        attributes.c_lflag |= ECHO;
    else
        attributes.c_lflag &= ~ECHO;
    if (tcsetattr(handle_.get_fd(), TCSADRAIN, &attributes) == 0)
        attributes_changed = true;
}

void Console::set_line_buffer(bool on)
{
    check_access(M_READ);
    termios attributes;
    if (tcgetattr(handle_.get_fd(), &attributes) != 0)
        throw system_error("tcgetattr", errno);
    if (on) {
        attributes.c_lflag |= ICANON;
        if (startup_saved) {
            attributes.c_cc[VEOF] = startup_attributes.c_cc[VEOF];
            attributes.c_cc[VEOL] = startup_attributes.c_cc[VEOL];
        }
    } else {
        attributes.c_lflag &= ~ICANON;
        attributes.c_cc[VMIN] = 1;
        attributes.c_cc[VTIME] = 0;
    }
    if (tcsetattr(handle_.get_fd(), TCSADRAIN, &attributes) != 0)
        throw system_error("tcsetattr", errno);
    attributes_changed = true;
}

void Console::get_size(unsigned &rows, unsigned &cols)
{
    check_access(M_WRITE);
    winsize size;
    if (ioctl(handle_.get_fd(), TIOCGWINSZ, &size) == -1)
        throw system_error("ioctl TIOCGWINSZ", errno);
    rows = size.ws_row;
    cols = size.ws_col;
}

void Console::redirect(Base &other)
{
    // Only the access bits: a read-only stream must not pass for an output through other bits.
    dup2(other.get_handle(get_mode() & M_RDWR).get_fd(), handle_.get_fd());
}

} // namespace Qor::IO
