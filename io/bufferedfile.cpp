#include "io/bufferedfile.h"

#include "core/system_error.h"
#include "io/bad_seek.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

namespace Qor::IO {

BufferedFile::BufferedFile(const std::string &path, Mode mode, CreateMode create)
    : file_(path, mode, create)
    , buffered_(file_, buffer_size)
{
    set_mode(mode);
    file_.signal_end_of_file.connect([this] { set_eof(); });
}

// While a call runs, the buffer alone holds the read position; between calls get() reads
// from its window. Calls made from within a call (through signals) find it so already.
class BufferedFile::SharedWindow {
public:
    explicit SharedWindow(BufferedFile &file)
        : file_(file)
    {
        if (file_.calls_++ != 0)
            return;
        file_.position_ -= file_.read_end_ - file_.read_next_;
        file_.return_window_to(file_.buffered_);
    }
    ~SharedWindow()
    {
        if (--file_.calls_ != 0)
            return;
        file_.copy_window_from(file_.buffered_);
        file_.position_ += file_.read_end_ - file_.read_next_;
    }
    SharedWindow(const SharedWindow &) = delete;
    SharedWindow &operator=(const SharedWindow &) = delete;

private:
    BufferedFile &file_;
};

void BufferedFile::set_block(bool block)
{
    file_.set_block(block);
}

void BufferedFile::set_inherit(bool)
{
    throw std::logic_error("BufferedFile::set_inherit");
}

const Handle &BufferedFile::get_handle(Mode)
{
    throw std::logic_error("BufferedFile::get_handle");
}

void BufferedFile::start_writing()
{
    if (!(get_mode() & M_APPEND) || appending_)
        return;
    // Output still buffered from before went out when the direction or position last changed.
    struct stat status;
    if (fstat(file_.get_handle(M_WRITE).get_fd(), &status) == -1)
        throw system_error("fstat", errno);
    position_ = status.st_size;
    appending_ = true;
}

unsigned BufferedFile::do_write(const char *data, unsigned size)
{
    SharedWindow shared(*this);
    start_writing();
    const unsigned n = buffered_.write(data, size);
    position_ += n;
    return n;
}

unsigned BufferedFile::put(char c)
{
    SharedWindow shared(*this);
    start_writing();
    const unsigned n = buffered_.put(c);
    position_ += n;
    return n;
}

unsigned BufferedFile::do_read(char *data, unsigned size)
{
    SharedWindow shared(*this);
    appending_ = false;
    const unsigned n = buffered_.read(data, size);
    position_ += n;
    follow_end();
    return n;
}

int BufferedFile::do_get()
{
    SharedWindow shared(*this);
    appending_ = false;
    const int c = buffered_.get();
    if (c >= 0)
        ++position_;
    follow_end();
    return c;
}

// Data written after the file's end, read since, has cleared that end, and so this one.
void BufferedFile::follow_end()
{
    if (!file_.eof())
        set_eof_flag(false);
}

bool BufferedFile::getline(std::string &line)
{
    SharedWindow shared(*this);
    appending_ = false;
    try {
        if (!buffered_.getline(line))
            return false;
    } catch (...) {
        // The bytes taken are in the line.
        position_ += line.size();
        throw;
    }
    // Only the end of the file ends a line without a newline.
    position_ += line.size() + (buffered_.eof() ? 0 : 1);
    return true;
}

SeekOffset BufferedFile::seek(SeekOffset offset, SeekType type)
{
    SharedWindow shared(*this);
    if (type == S_CUR) {
        SeekOffset target;
        if (__builtin_add_overflow(position_, offset, &target))
            throw bad_seek(offset, S_CUR);
        offset = target;
        type = S_BEG;
    }
    const SeekOffset position = announce_flush([&] { return seek_file(offset, type); });
    set_eof_flag(false);
    position_ = position;
    appending_ = false;
    return position;
}

// The descriptor goes to a place of its own, whatever was read ahead: the buffer's read-ahead is
// set aside, so that the buffer does not put the descriptor back first, and comes back where
// the seek fails, the descriptor having stayed at its end.
SeekOffset BufferedFile::seek_file(SeekOffset offset, SeekType type)
{
    copy_window_from(buffered_);
    const char *const next = read_next_;
    read_next_ = read_end_;
    return_window_to(buffered_);
    try {
        return file_.seek(offset, type);
    } catch (...) {
        read_next_ = next;
        return_window_to(buffered_);
        throw;
    }
}

} // namespace Qor::IO
