#ifndef QOR_IO_BASE_H_
#define QOR_IO_BASE_H_

#include "core/noncopyable.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <sigc++/signal.h>

namespace Qor {

class Mutex;

namespace IO {

class Handle;

// Access bits of a stream.
enum Mode : std::uint32_t {
    M_READ = 1,
    M_WRITE = 2,
    M_RDWR = M_READ | M_WRITE,
    M_APPEND = 4,
    M_NONBLOCK = 8,
    M_INHERIT = 16,
};

constexpr Mode operator|(Mode a, Mode b)
{
    return Mode(std::uint32_t(a) | std::uint32_t(b));
}

constexpr Mode operator&(Mode a, Mode b)
{
    return Mode(std::uint32_t(a) & std::uint32_t(b));
}

constexpr Mode operator~(Mode m)
{
    return Mode(~std::uint32_t(m));
}

constexpr Mode &operator|=(Mode &a, Mode b)
{
    return a = a | b;
}

constexpr Mode &operator&=(Mode &a, Mode b)
{
    return a = a & b;
}

// Fixed underlying type: any integer value is representable and reaches the checks.
enum SeekType : int {
    S_BEG = 0,
    S_CUR = 1,
    S_END = 2,
};

using SeekOffset = std::int64_t;

// The byte stream behind every reader and writer.
//
// A read returns how many bytes it delivered, possibly fewer than asked; 0 (or -1 from get)
// means nothing more came, and eof() tells whether the end was reached.
class Base : private NonCopyable {
public:
    // Emitted once per transition into the end-of-stream state. An emission that throws leaves
    // the stream short of its end, which the next call that finds the end tells again.
    sigc::signal<void> signal_end_of_file;
    // Emitted just before the stream moves its position or hands its data to the system, so
    // that wrappers write out what they hold, put it back where their reader stopped, or
    // remember to restore their position.
    sigc::signal<void> signal_flush_required;
    // Emitted after signal_flush_required where the stream did not move after all: a seek that
    // failed (the stream is where it was), or a sync. Wrappers take back what they let go of for
    // the move. Errors of the emission are lost, memory running out for it included: the
    // listeners are then not told.
    sigc::signal<void> signal_position_kept;
    // Emitted as the last act of destruction; listeners must not call the stream. Errors of the
    // emission are lost, memory running out for it included: the listeners are then not told.
    sigc::signal<void> signal_deleted;

    virtual ~Base();

    virtual void set_block(bool block) = 0;
    virtual void set_inherit(bool inherit) = 0;

    unsigned read(char *data, unsigned size) { return do_read(data, size); }
    unsigned write(const char *data, unsigned size) { return do_write(data, size); }

    virtual unsigned put(char c);
    // Reads up to a newline, which is consumed and not stored; false when nothing was left.
    // One that throws has taken from the stream just the bytes it leaves in the line.
    virtual bool getline(std::string &line);
    // The next byte as 0 to 255, or -1 when none was read. Bytes a stream has in memory come
    // from its read window without a call; the stream's do_get() serves the rest.
    int get()
    {
        if (read_next_ != read_end_)
            return static_cast<unsigned char>(*read_next_++);
        return do_get();
    }

    virtual const Handle &get_handle(Mode m) = 0;

    bool eof() const { return eof_; }
    Mode get_mode() const { return mode_; }

protected:
    // Holds the lock of a stream, which is created on first use.
    class Synchronize : private NonCopyable {
    public:
        explicit Synchronize(Base &stream);
        ~Synchronize();

    private:
        Mutex &mutex_;
    };

    Base();

    virtual unsigned do_write(const char *data, unsigned size) = 0;
    virtual unsigned do_read(char *data, unsigned size) = 0;
    // get() once the read window is empty.
    virtual int do_get();

    // Bytes that get() hands out directly, up to read_end_. A stream sets the window only over
    // readable bytes it holds, and reads read_next_ back as its position.
    const char *read_next_ = nullptr;
    const char *read_end_ = nullptr;

    // For a stream that hands out the bytes of an inner stream: shares the inner stream's read
    // window, and hands it back with the bytes read from it consumed.
    void copy_window_from(const Base &inner)
    {
        read_next_ = inner.read_next_;
        read_end_ = inner.read_end_;
    }
    void return_window_to(Base &inner)
    {
        if (read_next_)
            inner.read_next_ = read_next_;
        read_next_ = read_end_ = nullptr;
    }

    // Tells the listeners of signal_flush_required, then runs action, which moves the stream or
    // hands its data to the system. Where either throws, the stream is where it was, which the
    // listeners of signal_position_kept learn.
    template <typename Action>
    auto announce_flush(Action &&action) -> decltype(action())
    {
        try {
            signal_flush_required.emit();
            return action();
        } catch (...) {
            tell_position_kept();
            throw;
        }
    }
    void tell_position_kept() noexcept;

    // Throws invalid_access when m and the stream's mode share no bit.
    void check_access(Mode m) const;
    void set_mode(Mode mode) { mode_ = mode; }
    // Sets the flag and emits signal_end_of_file when it was clear. An emission that throws
    // clears the flag again: the stream's next call that finds the end tells it.
    void set_eof();
    // Assigns the flag without a signal.
    void set_eof_flag(bool eof) { eof_ = eof; }

private:
    Mutex &get_mutex();

    Mode mode_ = M_READ;
    bool eof_ = false;
    std::once_flag mutex_created_;
    std::unique_ptr<Mutex> mutex_;
};

} // namespace IO
} // namespace Qor

#endif
