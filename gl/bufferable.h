#ifndef QOR_GL_BUFFERABLE_H_
#define QOR_GL_BUFFERABLE_H_

#include "core/noncopyable.h"

#include <cstdint>
#include <memory>

namespace Qor::GL {

class Buffer;

// Data that lives in a GL buffer, possibly shared with others: the members of one buffer form a
// chain in which each member's data starts where its predecessor's ends, rounded up to its
// alignment. Members track whether GL has seen their data (dirty); the buffer grows when the
// chain no longer fits.
class Bufferable {
public:
    // Writes the dirty members of a chain through a write-only mapping of the whole buffer.
    // Construction and destruction run on the GL thread; upload_data() may run on another one,
    // while nothing else uses the chain.
    class AsyncUpdater : private NonCopyable {
    public:
        // Grows the buffer when the chain does not fit, and maps it.
        explicit AsyncUpdater(Bufferable &bufferable);
        // Unmaps the buffer; lost contents are not reported.
        ~AsyncUpdater();

        void upload_data();

    private:
        Bufferable &bufferable_;
        char *mapping_;
        bool resized_;
    };

    virtual ~Bufferable();

    // Moves this member into buffer, directly after prev (null: first); a null buffer takes it
    // out of any buffer. std::invalid_argument when prev lies in another buffer.
    void use_buffer(Buffer *buffer, Bufferable *prev = nullptr);
    // Recomputes the offsets from this member to the end of its chain; call after every change
    // of the data size.
    void update_offset()
    {
        // A member alone at the start keeps offset 0 whatever its size, which builders rely on
        // to append cheaply.
        if (prev_ || next_ || offset_)
            update_chain_offsets();
    }
    // Writes this member's data on the GL thread; invalid_operation without a buffer.
    void update_buffer();
    // Null when there is nothing to write.
    std::unique_ptr<AsyncUpdater> create_async_updater();

    Buffer *get_buffer() const { return buffer_; }
    unsigned get_offset() const { return offset_; }
    bool is_dirty() const { return dirty_; }
    const Bufferable *get_next() const { return next_; }
    const Bufferable *get_prev() const { return prev_; }

    virtual unsigned get_data_size() const = 0;
    virtual const void *get_data_pointer() const = 0;
    // The alignment in bytes that this member's offset needs.
    virtual unsigned get_alignment() const { return 1; }

protected:
    Bufferable() = default;
    // A place in a chain belongs to one member: a copy lies in no buffer.
    Bufferable(const Bufferable &other);
    // Keeps this member's place in its chain and flags it dirty; a subclass that copies data
    // of another size calls update_offset().
    Bufferable &operator=(const Bufferable &other);

    // Called when the offset changed.
    virtual void location_changed() {}
    // Writes the data to target, which points at this member's place in a mapping of the
    // buffer, or to the buffer itself when target is null.
    virtual void upload_data(void *target) const;

    void set_dirty() { dirty_ = true; }

private:
    void update_chain_offsets();
    void unlink();
    unsigned get_end() const { return offset_ + get_data_size(); }
    // Reallocates the buffer when the chain has grown past it; whether it did.
    bool resize_buffer();
    void upload_to_mapping(char *mapping) const;

    Buffer *buffer_ = nullptr;
    std::uint32_t offset_ = 0;
    Bufferable *next_ = nullptr;
    Bufferable *prev_ = nullptr;
    bool dirty_ = false;
};

} // namespace Qor::GL

#endif
