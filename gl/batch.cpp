#include "gl/batch.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_draw_instanced.h"
#include "gl/extensions/ext_draw_range_elements.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/nv_primitive_restart.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/qor_primitive_restart.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "strings/lexical_error.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Qor::GL {

namespace {

// The restart index set in GL; 0 while restart is off.
unsigned current_restart_index = 0;

unsigned index_size(DataType type)
{
    switch (type) {
    case UNSIGNED_BYTE:
        return 1;
    case UNSIGNED_SHORT:
        return 2;
    case UNSIGNED_INT:
        return 4;
    default:
        return 0;
    }
}

unsigned restart_index(DataType type)
{
    return type == UNSIGNED_BYTE ? 0xFFu : type == UNSIGNED_SHORT ? 0xFFFFu : 0xFFFFFFFFu;
}

// The largest ordinary index that the type holds.
unsigned index_limit(DataType type)
{
    return restart_index(type) - 1;
}

unsigned read_index(const std::uint8_t *at, unsigned size)
{
    switch (size) {
    case 1:
        return *at;
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    default: {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    }
}

void write_index(std::uint8_t *at, unsigned size, unsigned value)
{
    switch (size) {
    case 1:
        *at = static_cast<std::uint8_t>(value);
        break;
    case 2: {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    default: {
        const std::uint32_t v = value;
        std::memcpy(at, &v, 4);
        break;
    }
    }
}

// Calls f with a value of the index type for each of the two types.
template <typename F>
void with_index_types(DataType from, DataType to, F f)
{
    const auto with_to = [&](auto from_value) {
        switch (to) {
        case UNSIGNED_BYTE:
            return f(from_value, std::uint8_t());
        case UNSIGNED_SHORT:
            return f(from_value, std::uint16_t());
        default:
            return f(from_value, std::uint32_t());
        }
    };
    switch (from) {
    case UNSIGNED_BYTE:
        return with_to(std::uint8_t());
    case UNSIGNED_SHORT:
        return with_to(std::uint16_t());
    default:
        return with_to(std::uint32_t());
    }
}

// Rewrites count indices of type From at data in place as To, restart indices as To's; data
// has room for them at either size. Wider ones are converted from the back, over their source.
template <typename From, typename To>
void convert_indices(std::uint8_t *data, unsigned count)
{
    const auto convert = [data](unsigned i) {
        From value;
        std::memcpy(&value, data + std::size_t(i) * sizeof(From), sizeof(From));
        const To converted = value == From(-1) ? To(-1) : To(value);
        std::memcpy(data + std::size_t(i) * sizeof(To), &converted, sizeof(To));
    };
    if constexpr (sizeof(To) > sizeof(From)) {
        for (unsigned i = count; i-- > 0;)
            convert(i);
    } else {
        for (unsigned i = 0; i < count; ++i)
            convert(i);
    }
}

// Pieces of a list join by concatenation.
bool is_list(PrimitiveType type)
{
    return type == POINTS || type == LINES || type == TRIANGLES || type == QUADS;
}

bool is_restart_joined(PrimitiveType type)
{
    return type == LINE_LOOP || type == LINE_STRIP || type == TRIANGLE_FAN;
}

constexpr unsigned max_join = 4;
// Stands for the restart index among the indices of a join.
constexpr unsigned restart_marker = 0xFFFFFFFFu;

// How many indices every join of type takes when that number is fixed: none, or a restart
// index; -1 where degenerate indices depend on what precedes.
int fixed_join_size(PrimitiveType type, bool restart)
{
    if (is_list(type))
        return 0;
    return restart ? 1 : type == TRIANGLE_STRIP || type == QUAD_STRIP ? -1 : 0;
}

// What joins a primitive of type that starts with index first to count indices ending with
// last: a restart, or degenerate indices; their number.
unsigned get_join(PrimitiveType type, bool restart, unsigned last, std::size_t count,
                  unsigned first, unsigned (&join)[max_join])
{
    const int fixed = fixed_join_size(type, restart);
    if (fixed == 0)
        return 0;
    if (fixed == 1) {
        join[0] = restart_marker;
        return 1;
    }
    if (type == TRIANGLE_STRIP) {
        join[0] = last;
        join[1] = first;
        join[2] = first;
        // The third keeps the winding of the following triangles.
        return count % 2 ? 3 : 2;
    }
    // A quad strip.
    join[0] = last;
    join[1] = last;
    join[2] = first;
    join[3] = first;
    return 4;
}

// Primitives of consecutive indices, each joined to what precedes it as get_join says.
struct Ranges {
    PrimitiveType type;
    bool restart;
    unsigned first, length, count;

    // Writes them as indices of type T after the before indices at data, of which the last is
    // previous; the number of indices then.
    template <typename T>
    std::size_t put(std::uint8_t *data, std::size_t before, unsigned previous) const
    {
        std::uint8_t *at = data + before * sizeof(T);
        const auto put_index = [&at](unsigned index) {
            const auto value = static_cast<T>(index);
            std::memcpy(at, &value, sizeof(T));
            at += sizeof(T);
        };
        const int fixed = fixed_join_size(type, restart);
        if (fixed >= 0) {
            // The common case in one plain loop: the restart index narrowed to T, or nothing.
            // Quads, as text has them, with the loop's length known.
            const auto put_all = [&](auto length) {
                for (unsigned i = 0, start = first; i < count; ++i, start += length) {
                    if (fixed && (i || before))
                        put_index(restart_marker);
                    for (unsigned k = 0; k < length; ++k)
                        put_index(start + k);
                }
            };
            if (length == 4)
                put_all(std::integral_constant<unsigned, 4>());
            else
                put_all(length);
            return static_cast<std::size_t>(at - data) / sizeof(T);
        }
        std::size_t written = before;
        for (unsigned i = 0, start = first; i < count; ++i, start += length) {
            if (written) {
                unsigned join[max_join];
                const unsigned n = get_join(type, restart, previous, written, start, join);
                // The restart marker narrows to the type's restart index.
                for (unsigned k = 0; k < n; ++k)
                    put_index(join[k]);
                written += n;
            }
            for (unsigned k = 0; k < length; ++k)
                put_index(start + k);
            written += length;
            previous = start + length - 1;
        }
        return written;
    }

    // The most indices that put writes after before ones.
    std::size_t room(std::size_t before) const
    {
        const int fixed = fixed_join_size(type, restart);
        const std::size_t joins = before ? count : count - 1;
        return before + std::size_t(count) * length +
               joins * (fixed >= 0 ? unsigned(fixed) : max_join);
    }
};

// The NV form of restart is client state of legacy GL: usable only with its entry points.
bool has_nv_restart()
{
    return NV_primitive_restart && QOR_legacy_features;
}

bool context_has_restart()
{
    return QOR_primitive_restart || has_nv_restart();
}

// Lists never ask the context, so that they are built without one.
bool joins_by_restart(PrimitiveType type)
{
    return !is_list(type) && context_has_restart();
}

void set_restart_index(unsigned index)
{
    if (QOR_primitive_restart) {
        if (index) {
            if (!current_restart_index)
                glEnable(GL_PRIMITIVE_RESTART);
            glPrimitiveRestartIndex(index);
        } else {
            glDisable(GL_PRIMITIVE_RESTART);
        }
    } else {
        static Require legacy(QOR_legacy_features);
        if (index) {
            if (!current_restart_index)
                glEnableClientState(GL_PRIMITIVE_RESTART_NV);
            glPrimitiveRestartIndexNV(index);
        } else {
            glDisableClientState(GL_PRIMITIVE_RESTART_NV);
        }
    }
    current_restart_index = index;
}

} // namespace

Batch::Loader::Loader(Batch &batch)
    : ObjectLoader<Batch>(batch)
{
    add("indices", &Loader::indices);
}

void Batch::Loader::indices(const std::vector<long> &values)
{
    std::vector<unsigned> checked;
    checked.reserve(values.size());
    for (long value : values) {
        if (value < 0 || value > static_cast<long>(max_index_value))
            throw lexical_error("conversion of '" + std::to_string(value) + "' to index");
        checked.push_back(static_cast<unsigned>(value));
    }
    obj->append(checked);
}

Batch::Batch(PrimitiveType type)
    : prim_type_(type)
{}

Batch &Batch::operator=(const Batch &other)
{
    Bufferable::operator=(other);
    prim_type_ = other.prim_type_;
    index_type_ = other.index_type_;
    data_ = other.data_;
    min_index_ = other.min_index_;
    max_index_ = other.max_index_;
    restart_ = other.restart_;
    update_offset();
    return *this;
}

unsigned Batch::get_index_size() const
{
    return index_size(index_type_);
}

unsigned Batch::get_index(unsigned i) const
{
    if (i >= size())
        throw std::out_of_range("Batch::get_index");
    return read_index(&data_[i * get_index_size()], get_index_size());
}

void Batch::set_data_type(DataType type)
{
    const unsigned new_size = index_size(type);
    if (!new_size)
        throw std::invalid_argument("Batch::set_data_type");
    if (max_index_ > index_limit(type))
        throw invalid_operation("Batch::set_data_type");
    const unsigned count = size();
    // Room for the wider of the two sizes while converting.
    if (new_size > get_index_size())
        data_.resize(count * new_size);
    with_index_types(index_type_, type, [&](auto from, auto to) {
        convert_indices<decltype(from), decltype(to)>(data_.data(), count);
    });
    data_.resize(count * new_size);
    index_type_ = type;
    changed();
}

void Batch::append_index(unsigned index)
{
    if (index > max_index_value)
        throw std::out_of_range("Batch::append");
    if (data_.empty()) {
        min_index_ = max_index_ = index;
    } else {
        min_index_ = std::min(min_index_, index);
        max_index_ = std::max(max_index_, index);
    }
    widen_to_max_index();
    write_index(grow(1), get_index_size(), index);
}

void Batch::widen_to_max_index()
{
    if (index_type_ != UNSIGNED_INT && max_index_ > index_limit(UNSIGNED_SHORT))
        set_data_type(UNSIGNED_INT);
    else if (index_type_ == UNSIGNED_BYTE && max_index_ > index_limit(UNSIGNED_BYTE))
        set_data_type(UNSIGNED_SHORT);
}

std::uint8_t *Batch::grow(unsigned count)
{
    const std::size_t at = data_.size();
    data_.resize(at + std::size_t(count) * get_index_size());
    return data_.data() + at;
}

void Batch::changed()
{
    update_offset();
    set_dirty();
}

void Batch::append(unsigned index)
{
    append_index(index);
    changed();
}

void Batch::append(const std::vector<unsigned> &indices)
{
    if (indices.empty())
        return;
    // Refused before anything changes.
    for (unsigned index : indices) {
        if (index > max_index_value)
            throw std::out_of_range("Batch::append");
    }
    data_.reserve(data_.size() + indices.size() * get_index_size());
    for (unsigned index : indices)
        append_index(index);
    changed();
}

void Batch::append(const Batch &other)
{
    if (other.prim_type_ != prim_type_)
        throw std::invalid_argument("Batch::append");
    require_join(prim_type_);
    if (other.data_.empty())
        return;
    if (&other == this) {
        // Joining reads the indices while it appends: join a copy.
        Batch copy(prim_type_);
        copy.index_type_ = index_type_;
        copy.data_ = data_;
        copy.restart_ = restart_;
        append(copy);
        return;
    }
    // Onto an empty batch there is nothing to join to: the indices are copied.
    if (!data_.empty())
        join(other.get_index(0));
    append_indices_of(other);
    changed();
}

void Batch::append_ranges(unsigned first, unsigned length, unsigned count)
{
    if (!length || !count)
        return;
    const unsigned long long end = first + static_cast<unsigned long long>(length) * count;
    if (end - 1 > max_index_value)
        throw std::out_of_range("Batch::append");
    const bool was_empty = data_.empty();
    if (!was_empty || count > 1)
        require_join(prim_type_);
    const auto last = static_cast<unsigned>(end - 1);
    min_index_ = was_empty ? first : std::min(min_index_, first);
    max_index_ = was_empty ? last : std::max(max_index_, last);
    widen_to_max_index();

    // Joins repeat indices of the range or the last one, or restart. Room is made for the most
    // they can take, and trimmed afterwards.
    const std::size_t before = size();
    const unsigned previous = was_empty ? 0 : get_index(size() - 1);
    const Ranges ranges{prim_type_, joins_by_restart(prim_type_), first, length, count};
    data_.resize(ranges.room(before) * get_index_size());
    std::size_t written = 0;
    switch (index_type_) {
    case UNSIGNED_BYTE:
        written = ranges.put<std::uint8_t>(data_.data(), before, previous);
        break;
    case UNSIGNED_SHORT:
        written = ranges.put<std::uint16_t>(data_.data(), before, previous);
        break;
    default:
        written = ranges.put<std::uint32_t>(data_.data(), before, previous);
        break;
    }
    data_.resize(written * get_index_size());
    // With restart, whatever joins is a restart index.
    if (ranges.restart && written > before + std::size_t(length) * count)
        restart_ = true;
    changed();
}

void Batch::require_join(PrimitiveType type)
{
    if (is_restart_joined(type) && !QOR_primitive_restart) {
        static Require nv(NV_primitive_restart);
        static Require legacy(QOR_legacy_features);
    }
}

void Batch::join(unsigned first)
{
    unsigned join[max_join];
    const unsigned n =
        get_join(prim_type_, joins_by_restart(prim_type_), get_index(size() - 1), size(), first,
                 join);
    for (unsigned k = 0; k < n; ++k) {
        if (join[k] == restart_marker) {
            write_index(grow(1), get_index_size(), restart_index(index_type_));
            restart_ = true;
        } else {
            append_index(join[k]);
        }
    }
}

void Batch::append_indices_of(const Batch &other)
{
    if (other.data_.empty())
        return;
    // Widened once for the largest index, then copied at one size.
    if (data_.empty()) {
        min_index_ = other.min_index_;
        max_index_ = other.max_index_;
    } else {
        min_index_ = std::min(min_index_, other.min_index_);
        max_index_ = std::max(max_index_, other.max_index_);
    }
    widen_to_max_index();
    if (other.restart_)
        restart_ = true;
    if (other.index_type_ == index_type_) {
        data_.insert(data_.end(), other.data_.begin(), other.data_.end());
        return;
    }
    const unsigned other_restart = restart_index(other.index_type_);
    const unsigned other_size = other.get_index_size();
    const unsigned size = get_index_size();
    const unsigned count = other.size();
    std::size_t at = data_.size();
    data_.resize(at + std::size_t(count) * size);
    for (unsigned i = 0; i < count; ++i, at += size) {
        const unsigned index = read_index(&other.data_[std::size_t(i) * other_size], other_size);
        write_index(&data_[at], size,
                    other.restart_ && index == other_restart ? restart_index(index_type_) : index);
    }
}

bool Batch::can_join(PrimitiveType type)
{
    return !is_restart_joined(type) || context_has_restart();
}

bool Batch::can_append(PrimitiveType type) const
{
    return type == prim_type_ && can_join(type);
}

const void *Batch::prepare_draw()
{
    // GL would draw nothing, with no more than an error flag.
    if (prim_type_ == QUADS || prim_type_ == QUAD_STRIP) [[unlikely]]
        require_primitive_type(prim_type_);
    if (restart_) {
        const unsigned wanted = restart_index(index_type_);
        if (current_restart_index != wanted)
            set_restart_index(wanted);
    } else if (current_restart_index && max_index_ >= current_restart_index) {
        set_restart_index(0);
    }
    if (!get_buffer())
        return data_.data();
    if (is_dirty())
        update_buffer();
    return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(get_offset()));
}

void Batch::draw_elements()
{
    const void *indices = prepare_draw();
    if (EXT_draw_range_elements)
        glDrawRangeElements(prim_type_, min_index_, max_index_, size(), index_type_, indices);
    else
        glDrawElements(prim_type_, size(), index_type_, indices);
}

void Batch::draw()
{
    // Mostly from the index buffer of the mesh in place, which needs no binding to undo.
    if (Buffer::current(ELEMENT_ARRAY_BUFFER) == get_buffer()) [[likely]] {
        draw_elements();
        return;
    }
    Buffer::TemporaryBinding bind(get_buffer(), ELEMENT_ARRAY_BUFFER);
    draw_elements();
}

void Batch::draw_instanced(unsigned count)
{
    static Require instancing(ARB_draw_instanced);
    Buffer::TemporaryBinding bind(get_buffer(), ELEMENT_ARRAY_BUFFER);
    const void *indices = prepare_draw();
    glDrawElementsInstanced(prim_type_, size(), index_type_, indices, count);
}

} // namespace Qor::GL
