#ifndef QOR_IO_BUFFERED_H_
#define QOR_IO_BUFFERED_H_

#include "io/base.h"
#include "io/flushlistener.h"

#include <memory>

#include <sigc++/trackable.h>

namespace Qor::IO {

class Seekable;

// A buffer in front of another stream that turns many small transfers into few large ones.
// It holds either read-ahead or pending output; every change of direction flushes. Told by
// below that it is about to move, it writes out its output or puts a seekable below back where
// its reader stopped, so that a move of below that fails leaves it where it was, its end
// included.
class Buffered : public Base, public sigc::trackable {
public:
    Buffered(Base &below, unsigned capacity);
    // Writes out pending output; errors are lost. Read-ahead is dropped where it is.
    ~Buffered() override;

    void set_block(bool block) override;
    void set_inherit(bool inherit) override;
    const Handle &get_handle(Mode m) override;

    unsigned put(char c) override;
    bool getline(std::string &line) override;

    // Writes out pending output, or drops the read-ahead, putting a seekable below back where
    // the reader stopped. Output that below did not take stays buffered and "Couldn't flush all
    // data" is thrown; read-ahead stays where below failed to go back.
    void flush();
    unsigned get_current_size() const
    {
        return static_cast<unsigned>(op_ == M_READ ? read_end_ - read_next_ : end_ - begin_);
    }

protected:
    unsigned do_write(const char *data, unsigned size) override;
    unsigned do_read(char *data, unsigned size) override;
    int do_get() override;

private:
    void below_moving();
    void below_kept_position();
    void set_op(Mode op);
    void write_pending();
    void drop_read_ahead();
    unsigned read_below(char *data, unsigned size);
    void restore_read_ahead(const char *bytes, unsigned size);
    char *limit() const { return buffer_.get() + capacity_; }
    // The bytes between begin and end: never more than the capacity, so they fit its type.
    unsigned held() const { return static_cast<unsigned>(end_ - begin_); }

    Base &below_;
    // Set when below can be put back to the position the reader has reached.
    Seekable *seekable_below_;
    unsigned capacity_;
    std::unique_ptr<char[]> buffer_;
    // Pending output; the read-ahead is the read window.
    char *begin_;
    char *end_;
    Mode op_ = Mode(0);
    // The end had been reached when below was told to move.
    bool end_before_move_ = false;
    FlushListener flush_listener_;
    FlushListener kept_listener_;
};

} // namespace Qor::IO

#endif
