#ifndef QOR_IO_FILESLICE_H_
#define QOR_IO_FILESLICE_H_

#include "io/handle.h"
#include "io/seekable.h"

#include <memory>

namespace Qor::IO {

class File;

// A read-only window of fixed start and length into an open file, with positions counted from
// the window's start, read through a buffer of its own. It reads at its own position with
// positional reads, so slices of one file are read side by side, also from several threads,
// without moving one another or the file's position. Each slice shares the file, which stays
// open while any slice of it lives.
class FileSlice : public Seekable {
public:
    static constexpr unsigned buffer_size = 8192;

    // Throws std::invalid_argument "FileSlice" for no file, a negative bound or an end past
    // the largest offset, and invalid_access for a file not open for reading. The window is
    // the data: a read that finds the file ending inside it, cut since the window was set,
    // fails through cut_short.
    FileSlice(std::shared_ptr<File> file, SeekOffset start, SeekOffset length);

    void set_block(bool block) override;
    void set_inherit(bool inherit) override;
    const Handle &get_handle(Mode m) override;

    SeekOffset seek(SeekOffset offset, SeekType type) override;
    SeekOffset tell() const override { return position_ - (read_end_ - read_next_); }

protected:
    // A read at offset end of the window, short of its length, found the file's end. Throws
    // std::runtime_error; a slice that knows what it holds throws an error that names it.
    [[noreturn]] virtual void cut_short(SeekOffset end, SeekOffset length) const;

    unsigned do_write(const char *data, unsigned size) override;
    unsigned do_read(char *data, unsigned size) override;
    int do_get() override;

private:
    // Reads up to size bytes from the position, within the window, and moves past them; sets
    // the end at the window's end, and fails when the file ends before it.
    unsigned read_at(char *data, unsigned size);
    // Refills the buffer; false when nothing came.
    bool fill();

    std::shared_ptr<File> file_;
    Handle handle_;
    SeekOffset start_;
    SeekOffset length_;
    // Where the buffered bytes end, from the window's start.
    SeekOffset position_ = 0;
    std::unique_ptr<char[]> buffer_;
};

} // namespace Qor::IO

#endif
