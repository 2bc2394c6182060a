#ifndef QOR_IO_TESTSTREAM_H_
#define QOR_IO_TESTSTREAM_H_

// A seekable stream over a string for the tests, which counts the calls it receives and can
// be told to take or deliver only a few bytes per call, or to fail once at one of its calls.

#include "io/bad_seek.h"
#include "io/seekable.h"

#include <stdexcept>
#include <string>

#include <algorithm>

namespace Qor::IO {

class TestStream : public Seekable {
public:
    explicit TestStream(std::string data = {}, Mode mode = M_RDWR)
        : data(std::move(data))
    {
        set_mode(mode);
    }

    std::string data;
    SeekOffset position = 0;
    unsigned reads = 0;
    unsigned writes = 0;
    unsigned seeks = 0;
    unsigned largest_write = 0;
    // Most bytes that one call transfers.
    unsigned max_read = ~0u;
    unsigned max_write = ~0u;

    // Thrown once, as a disk that fails for a moment: the call takes and gives nothing.
    class failure : public std::runtime_error {
    public:
        failure()
            : std::runtime_error("TestStream: failing once")
        {}
    };
    // Reads, writes and seeks so far; the one numbered fail_at_call (0: none) throws failure,
    // and any past call_limit throw std::logic_error, ending a runaway caller.
    unsigned calls = 0;
    unsigned fail_at_call = 0;
    unsigned call_limit = ~0u;
    // A read that fails first fills the caller's buffer with '#', as one that failed part way.
    bool failed_read_writes = false;

    using Base::check_access;
    using Base::set_eof;

    void set_block(bool) override {}
    void set_inherit(bool) override {}
    const Handle &get_handle(Mode) override { throw std::logic_error("TestStream::get_handle"); }

    SeekOffset seek(SeekOffset offset, SeekType type) override
    {
        count_call();
        ++seeks;
        // As a file: the position is read once the streams above have flushed, and a position
        // before the start fails after they were told.
        announce_flush([&] {
            const SeekOffset origin = type == S_BEG   ? 0
                                      : type == S_CUR ? position
                                                      : SeekOffset(data.size());
            if (origin + offset < 0)
                throw bad_seek(offset, type);
            position = origin + offset;
        });
        set_eof_flag(false);
        return position;
    }
    SeekOffset tell() const override { return position; }

protected:
    unsigned do_write(const char *bytes, unsigned size) override
    {
        check_access(M_WRITE);
        count_call();
        ++writes;
        largest_write = std::max(largest_write, size);
        const unsigned n = std::min(size, max_write);
        if (SeekOffset(data.size()) < position + n)
            data.resize(position + n);
        data.replace(position, n, bytes, n);
        position += n;
        return n;
    }

    unsigned do_read(char *bytes, unsigned size) override
    {
        check_access(M_READ);
        try {
            count_call();
        } catch (const failure &) {
            if (failed_read_writes)
                std::fill_n(bytes, size, '#');
            throw;
        }
        ++reads;
        const SeekOffset left = std::max<SeekOffset>(0, SeekOffset(data.size()) - position);
        const unsigned n = std::min<SeekOffset>({SeekOffset(size), SeekOffset(max_read), left});
        if (n == 0 && size != 0 && left == 0)
            set_eof();
        data.copy(bytes, n, position);
        position += n;
        return n;
    }

private:
    void count_call()
    {
        if (++calls > call_limit)
            throw std::logic_error("TestStream: more calls than the test allows");
        if (calls == fail_at_call)
            throw failure();
    }
};

// Walks the error paths of a call on streams over a TestStream `object->below`: for each call
// that `call(object)` makes on below, it calls it on a fresh `make()` with that call throwing
// TestStream::failure once, then `after_failure(object)` with below working again. Ends at the
// first call that makes all it needs, and returns how many calls failed. Throws
// std::logic_error where it walked no call, and makes below throw it where a call makes more
// than max_calls. A failure that the call swallows is walked as one it throws.
template <typename Make, typename Call, typename AfterFailure>
unsigned fail_each_call_in_turn(Make make, Call call, AfterFailure after_failure,
                                unsigned max_calls = 100000)
{
    for (unsigned failing = 1;; ++failing) {
        auto object = make();
        TestStream &below = object->below;
        const unsigned before = below.calls;
        below.fail_at_call = before + failing;
        below.call_limit = before + max_calls;
        try {
            call(object);
        } catch (const TestStream::failure &) {
        }
        below.fail_at_call = 0;
        below.call_limit = ~0u;
        if (below.calls - before < failing) {
            if (failing == 1)
                throw std::logic_error("fail_each_call_in_turn: the call made no call below");
            return failing - 1;
        }
        after_failure(object);
    }
}

} // namespace Qor::IO

#endif
