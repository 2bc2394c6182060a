#ifndef QOR_IO_MEMORY_H_
#define QOR_IO_MEMORY_H_

#include "io/seekable.h"

namespace Qor::IO {

// A stream over a byte range that the caller owns; the range never grows.
class Memory : public Seekable {
public:
    Memory(char *data, unsigned size, Mode mode);
    Memory(char *begin, char *end, Mode mode);
    Memory(const char *data, unsigned size);
    Memory(const char *begin, const char *end);

    void set_block(bool block) override;
    void set_inherit(bool inherit) override;
    const Handle &get_handle(Mode m) override;

    unsigned put(char c) override;
    // Unlike the default, leaves line untouched when nothing is left, or when it throws.
    bool getline(std::string &line) override;

    SeekOffset seek(SeekOffset offset, SeekType type) override;
    SeekOffset tell() const override;

protected:
    unsigned do_write(const char *data, unsigned size) override;
    unsigned do_read(char *data, unsigned size) override;
    int do_get() override;

private:
    SeekOffset remaining() const { return end_ - position(); }
    // The position is the start of the read window, which covers the rest of a readable range.
    char *position() const { return begin_ + (read_next_ - begin_); }
    void set_position(char *position);

    char *begin_;
    char *end_;
};

} // namespace Qor::IO

#endif
