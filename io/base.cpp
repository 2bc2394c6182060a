#include "io/base.h"

#include "core/mutex.h"
#include "io/invalid_access.h"

namespace Qor::IO {

Base::Base() = default;

Base::~Base()
{
    // A destructor that throws ends the process; memory running out for the emission must not.
    try {
        signal_deleted.emit();
    } catch (...) {
    }
}

void Base::tell_position_kept() noexcept
{
    // Called on the way out of a failure, whose error must not be replaced.
    try {
        signal_position_kept.emit();
    } catch (...) {
    }
}

unsigned Base::put(char c)
{
    return do_write(&c, 1);
}

int Base::do_get()
{
    char byte;
    if (do_read(&byte, 1) == 0)
        return -1;
    return static_cast<unsigned char>(byte);
}

bool Base::getline(std::string &line)
{
    line.clear();
    if (eof())
        return false;
    for (;;) {
        // Room first: a byte once taken always reaches the line.
        if (line.size() == line.capacity())
            line.reserve(2 * line.capacity());
        int c = get();
        if (c == -1 || c == '\n')
            break;
        line += static_cast<char>(c);
        if (eof())
            return true;
    }
    return !eof() || !line.empty();
}

void Base::check_access(Mode m) const
{
    if ((m & mode_) == 0)
        throw invalid_access(m);
}

void Base::set_eof()
{
    if (eof_)
        return;
    // Set while the listeners run, so that one that reads finds the end without a second
    // emission; cleared again when the emission throws, so that the end is told at the next
    // call that finds it.
    eof_ = true;
    try {
        signal_end_of_file.emit();
    } catch (...) {
        eof_ = false;
        throw;
    }
}

Mutex &Base::get_mutex()
{
    std::call_once(mutex_created_, [this] { mutex_ = std::make_unique<Mutex>(); });
    return *mutex_;
}

Base::Synchronize::Synchronize(Base &stream)
    : mutex_(stream.get_mutex())
{
    mutex_.lock();
}

Base::Synchronize::~Synchronize()
{
    mutex_.unlock();
}

} // namespace Qor::IO
