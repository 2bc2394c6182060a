/*
 * Keeps pieces of data packed one after another in a shared buffer and copies them to GL. A change
 * of place or size runs down the chain from the changed member, shifts the offsets behind it and
 * flags moved members dirty. Writing happens later, through update_buffer() for one member or an
 * AsyncUpdater for the chain; both first grow the storage if needed, which discards its contents,
 * so clean members are then written again.
 */
#include "gl/bufferable.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/invalid_operation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace Qor::GL {

// buffer_ and the links keep their null defaults. A copied offset other than 0 is recomputed when
// the copy joins a buffer, even as its only member.
Bufferable::Bufferable(const Bufferable &other)
    : offset_(other.offset_)
    , dirty_(other.dirty_)
{}

Bufferable &Bufferable::operator=(const Bufferable &)
{
    dirty_ = true;
    return *this;
}

Bufferable::~Bufferable()
{
    unlink();
}

void Bufferable::use_buffer(Buffer *buffer, Bufferable *prev)
{
    if (prev && prev->buffer_ != buffer)
        throw std::invalid_argument("Bufferable::use_buffer");
    // Before anything changes, as it may throw; moving within one buffer lists it twice until
    // the unlink.
    if (buffer)
        buffer->members_.push_back(this);
    // Must precede reading prev->next_: for a member moved to the place it already has, that would
    // be the member itself, and it would link to itself.
    if (buffer_)
        unlink();
    buffer_ = buffer;
    if (buffer) {
        prev_ = prev;
        if (prev) {
            next_ = prev->next_;
            if (next_)
                next_->prev_ = this;
            prev->next_ = this;
        }
    }
    dirty_ = true;
    update_offset();
}

void Bufferable::unlink()
{
    const bool had_buffer = buffer_ != nullptr;
    if (buffer_) {
        // Members usually leave in reverse order.
        std::vector<Bufferable *> &members = buffer_->members_;
        const auto member = std::find(members.rbegin(), members.rend(), this);
        if (member != members.rend())
            members.erase(std::next(member).base());
    }
    if (prev_)
        prev_->next_ = next_;
    Bufferable *next = next_;
    if (next)
        next->prev_ = prev_;
    buffer_ = nullptr;
    next_ = nullptr;
    prev_ = nullptr;
    // Only after the neighbours are joined, so that next computes its offset from its new
    // predecessor and never asks this object for its virtual size, which matters in the
    // destructor.
    if (next)
        next->update_offset();
    // Its place is gone even where the offset stays, and what points into the buffer with it.
    if (had_buffer)
        location_changed();
}

void Bufferable::update_chain_offsets()
{
    for (Bufferable *m = this; m; m = m->next_) {
        std::uint32_t o = m->prev_ ? m->prev_->get_end() : 0;
        const std::uint32_t a = m->get_alignment();
        // Rounds up to a multiple of a: an end of 6 with alignment 4 gives 9 - 1 = 8.
        if (a > 1)
            o = (o + a - 1) - ((o + a - 1) % a);
        if (o != m->offset_) {
            m->offset_ = o;
            m->dirty_ = true;
            m->location_changed();
        }
    }
}

// Looks at the whole chain: a later member may have grown while this one still fits.
bool Bufferable::resize_buffer()
{
    const Bufferable *last = this;
    while (last->next_)
        last = last->next_;
    if (last->get_end() <= buffer_->get_size())
        return false;
    buffer_->data(last->get_end(), nullptr);
    return true;
}

void Bufferable::update_buffer()
{
    if (!buffer_)
        throw invalid_operation("Bufferable::update_buffer");
    std::optional<Buffer::TemporaryBinding> bind;
    // Keeps the buffer bound across the calls below; their own temporary bindings then find it
    // bound and do nothing.
    if (!ARB_direct_state_access)
        bind.emplace(buffer_, buffer_->get_type());
    if (resize_buffer()) {
        // The new storage lost the clean members' data; dirty ones write their own.
        for (const Bufferable *m = prev_; m; m = m->prev_) {
            if (!m->dirty_)
                m->upload_data(nullptr);
        }
        for (const Bufferable *m = next_; m; m = m->next_) {
            if (!m->dirty_)
                m->upload_data(nullptr);
        }
    }
    upload_data(nullptr);
    dirty_ = false;
}

std::unique_ptr<Bufferable::AsyncUpdater> Bufferable::create_async_updater()
{
    // Only this member's flag decides; dirty neighbours alone do not produce an updater.
    if (!dirty_)
        return nullptr;
    return std::make_unique<AsyncUpdater>(*this);
}

void Bufferable::upload_data(void *target) const
{
    const unsigned size = get_data_size();
    if (!target)
        buffer_->sub_data(offset_, size, get_data_pointer());
    else if (size > 0)
        std::memcpy(target, get_data_pointer(), size);
}

void Bufferable::upload_to_mapping(char *mapping) const
{
    // An empty chain maps to null.
    if (get_data_size() == 0)
        return;
    upload_data(mapping + offset_);
}

Bufferable::AsyncUpdater::AsyncUpdater(Bufferable &bufferable)
    : bufferable_(bufferable)
    , mapping_(nullptr)
    , resized_(false)
{
    if (!bufferable.buffer_)
        throw invalid_operation("Bufferable::AsyncUpdater");
    resized_ = bufferable.resize_buffer();
    mapping_ = static_cast<char *>(bufferable.buffer_->map(WRITE_ONLY));
}

Bufferable::AsyncUpdater::~AsyncUpdater()
{
    // Goes through the member's buffer pointer, so the member must not change buffers while an
    // updater exists.
    bufferable_.buffer_->unmap();
}

void Bufferable::AsyncUpdater::upload_data()
{
    bufferable_.upload_to_mapping(mapping_);
    const auto write = [this](Bufferable *m) {
        // Without a reallocation the mapping keeps the old contents, so clean members can be
        // passed over.
        if (m->dirty_ || resized_) {
            m->upload_to_mapping(mapping_);
            m->dirty_ = false;
        }
    };
    for (Bufferable *m = bufferable_.prev_; m; m = m->prev_)
        write(m);
    for (Bufferable *m = bufferable_.next_; m; m = m->next_)
        write(m);
}

} // namespace Qor::GL
