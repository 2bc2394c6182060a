#ifndef QOR_IO_ZLIBCOMPRESSED_H_
#define QOR_IO_ZLIBCOMPRESSED_H_

#include "io/base.h"
#include "io/flushlistener.h"

#include <exception>
#include <memory>

#include <sigc++/trackable.h>

struct z_stream_s;

namespace Qor::IO {

// Compresses what is written to it, or decompresses what is read from it, in the zlib format
// over another stream. One object works in one direction only.
//
// Where below fails after bytes were inflated for the caller, the read delivers them and the
// error comes at the next call. A write whose bytes deflate took before below failed cannot
// give them back: it throws, and so does every later write, rather than put them out twice;
// what it took still goes out with a flush or the end of the stream.
class ZlibCompressed : public Base, public sigc::trackable {
public:
    // Reads or writes as below allows; below must allow exactly one of the two.
    ZlibCompressed(Base &below, int level);
    // mode is M_READ or M_WRITE, and below must allow it.
    ZlibCompressed(Base &below, Mode mode, int level);
    // A mode without a level would otherwise pass for a level.
    ZlibCompressed(Base &below, Mode mode) = delete;
    // A writer finishes the compressed stream; errors are lost.
    ~ZlibCompressed() override;

    void set_block(bool block) override;
    void set_inherit(bool inherit) override;
    const Handle &get_handle(Mode m) override;

    // A writer pushes everything written so far through to below; called when below is about
    // to move or hand its data to the system.
    void flush();

protected:
    unsigned do_write(const char *data, unsigned size) override;
    // Compressed data that ends before its proper end throws zlib_error "inflate".
    unsigned do_read(char *data, unsigned size) override;
    int do_get() override;

private:
    static constexpr unsigned buffer_size = 1024;
    // Inflating ahead in larger blocks costs fewer inflate calls; nothing outside sees it.
    static constexpr unsigned window_size = 16384;

    void start(int level);
    bool write_pending_output();
    bool compress(int flush_mode);
    unsigned inflate_into(char *data, unsigned size);

    Base &below_;
    // Writing: compressed bytes not yet taken by below. Reading: compressed bytes from below.
    std::unique_ptr<char[]> buffer_;
    // Reading: bytes inflated ahead for get(), the read window.
    std::unique_ptr<char[]> output_;
    std::unique_ptr<z_stream_s> stream_;
    // The compressed data has ended: deflate or inflate reported its end.
    bool stream_end_ = false;
    // Below ended before the compressed data did.
    bool truncated_ = false;
    // Reading: an error of below that came after bytes were inflated for the caller, thrown
    // at the next call.
    std::exception_ptr below_error_;
    // Writing: a write threw after deflate took some of its bytes; every later write throws.
    bool writes_refused_ = false;
    FlushListener flush_listener_;
};

} // namespace Qor::IO

#endif
