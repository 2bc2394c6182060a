#ifndef QOR_IO_BUFFEREDFILE_H_
#define QOR_IO_BUFFEREDFILE_H_

#include "io/buffered.h"
#include "io/file.h"
#include "io/seekable.h"

#include <string>

namespace Qor::IO {

// A file read and written through an 8192-byte buffer, which keeps its own position so that
// tell costs no system call.
class BufferedFile : public Seekable {
public:
    static constexpr unsigned buffer_size = 8192;

    explicit BufferedFile(const std::string &path, Mode mode = M_READ,
                          CreateMode create = C_CREATE | C_TRUNCATE);

    // Switches the file; the buffered file's own mode stays.
    void set_block(bool block) override;
    void set_inherit(bool inherit) override;
    const Handle &get_handle(Mode m) override;

    unsigned put(char c) override;
    bool getline(std::string &line) override;

    // A seek that fails leaves the position where it was, the descriptor's too.
    SeekOffset seek(SeekOffset offset, SeekType type) override;
    SeekOffset tell() const override { return position_ - (read_end_ - read_next_); }

    bool is_regular() const { return file_.is_regular(); }

protected:
    unsigned do_write(const char *data, unsigned size) override;
    unsigned do_read(char *data, unsigned size) override;
    int do_get() override;

private:
    class SharedWindow;

    // Appended output lands at the file's end, whatever the position was.
    void start_writing();
    void follow_end();
    SeekOffset seek_file(SeekOffset offset, SeekType type);

    // Declared in this order so that the buffer writes out before the file closes.
    File file_;
    Buffered buffered_;
    // The position at the end of the read window, which is the buffer's, shared between calls.
    SeekOffset position_ = 0;
    unsigned calls_ = 0;
    // Set while a run of appended writes continues from the file's end.
    bool appending_ = false;
};

} // namespace Qor::IO

#endif
