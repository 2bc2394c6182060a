#ifndef QOR_DATAFILE_INPUT_H_
#define QOR_DATAFILE_INPUT_H_

#include "core/noncopyable.h"
#include "io/base.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Qor::IO {
class ZlibCompressed;
}

namespace Qor::DataFile {

// The byte source of a parser and its mode: one byte of look-ahead and a line counter.
class Input : private NonCopyable {
public:
    explicit Input(IO::Base &stream);
    ~Input();

    // The next byte (0 to 255), or -1 when none came.
    int get()
    {
        int c = pending_;
        if (c >= 0)
            pending_ = -1;
        else
            c = stream_->get();
        if (c == '\n')
            ++line_;
        return c;
    }

    // The next byte without consuming it, or -1.
    int peek()
    {
        if (pending_ < 0)
            pending_ = stream_->get();
        return pending_;
    }

    // Reads up to size bytes, fewer only when the stream ends; returns how many came.
    std::size_t read(char *data, std::size_t size);

    // A byte is pending or the stream has not reported its end.
    explicit operator bool() const { return pending_ >= 0 || !stream_->eof(); }

    // 1 plus the line breaks read so far.
    std::uint32_t get_line() const { return line_; }

    // The rest of the stream is zlib data. A pending byte stays first and is not decompressed.
    void set_decompress();

private:
    IO::Base *stream_;
    // Each "__z" wraps the stream read so far; the last one is read.
    std::vector<std::unique_ptr<IO::ZlibCompressed>> decompressors_;
    std::uint32_t line_ = 1;
    int pending_ = -1;
};

} // namespace Qor::DataFile

#endif
