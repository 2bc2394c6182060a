#ifndef QOR_GL_BATCH_H_
#define QOR_GL_BATCH_H_

#include "datafile/objectloader.h"
#include "gl/bufferable.h"
#include "gl/datatype.h"
#include "gl/primitivetype.h"

#include <cstdint>
#include <vector>

namespace Qor::GL {

// Vertex indices drawn with one primitive type, stored in the narrowest index type that holds
// them. Batches of one type can be joined into one draw: strips, loops and fans with primitive
// restart where the context has it, strips with degenerate primitives otherwise. In a buffer,
// a batch draws from it; otherwise from client memory.
class Batch : public Bufferable {
public:
    // "indices" with any number of indices; a negative index, or one that no index type holds,
    // is a lexical_error.
    class Loader : public DataFile::ObjectLoader<Batch> {
    public:
        explicit Loader(Batch &batch);

    private:
        void indices(const std::vector<long> &values);
    };

    // The largest ordinary index; above it lies the restart index of UNSIGNED_INT.
    static constexpr unsigned max_index_value = 0xFFFFFFFEu;

    explicit Batch(PrimitiveType type);
    // A copy lies in no buffer; an assigned batch keeps its place in its buffer.
    Batch(const Batch &) = default;
    Batch &operator=(const Batch &other);

    // Converts the stored indices: std::invalid_argument for a type that is no index type,
    // invalid_operation when the type cannot hold the largest index.
    void set_data_type(DataType type);

    // std::out_of_range for an index above max_index_value.
    void append(unsigned index);
    void append(const std::vector<unsigned> &indices);
    // Joins a batch of the same primitive type (std::invalid_argument otherwise). Loops, line
    // strips and fans need primitive restart (unsupported_extension).
    void append(const Batch &other);
    // Joins count primitives of length indices each, the first one of first, first + 1, ...,
    // each following one of the next length indices, as append would with batches of them, but
    // at once. Loops, line strips and fans need primitive restart only where something is
    // joined. std::out_of_range before anything changes when the last index lies above
    // max_index_value.
    void append_ranges(unsigned first, unsigned length, unsigned count);
    // Whether primitives of type join into one batch on the current context.
    static bool can_join(PrimitiveType type);
    // Whether a batch of type can be joined to this one on the current context.
    bool can_append(PrimitiveType type) const;

    // Quads need the fixed-function features (unsupported_extension).
    void draw();
    void draw_instanced(unsigned count);

    PrimitiveType get_type() const { return prim_type_; }
    DataType get_index_type() const { return index_type_; }
    const std::vector<std::uint8_t> &get_data() const { return data_; }
    unsigned size() const { return static_cast<unsigned>(data_.size() >> get_index_shift()); }
    unsigned get_index(unsigned i) const;
    // Of the ordinary indices; 0 while there are none.
    unsigned get_min_index() const { return min_index_; }
    unsigned get_max_index() const { return max_index_; }
    // Whether the batch holds restart indices.
    bool has_restart() const { return restart_; }

    unsigned get_data_size() const override { return data_.size(); }
    const void *get_data_pointer() const override { return data_.data(); }
    unsigned get_alignment() const override { return get_index_size(); }

private:
    unsigned get_index_size() const;
    // Counting the indices for every draw takes a shift, not a division: the index types'
    // values lie 2 apart, from bytes (shift 0) to ints (shift 2).
    unsigned get_index_shift() const
    {
        static_assert(UNSIGNED_SHORT - UNSIGNED_BYTE == 2 && UNSIGNED_INT - UNSIGNED_BYTE == 4);
        return (index_type_ - UNSIGNED_BYTE) >> 1;
    }
    void append_index(unsigned index);
    // The narrowest index type that holds max_index_, when wider than the current one.
    void widen_to_max_index();
    // Room for count more indices at the end, where it starts.
    std::uint8_t *grow(unsigned count);
    // Loops, line strips and fans are joined by restart only.
    static void require_join(PrimitiveType type);
    // Ends the primitive so far before one that starts with index first.
    void join(unsigned first);
    void append_indices_of(const Batch &other);
    void changed();
    // Inline, defined beside draw, which runs for every drawn batch.
    inline const void *prepare_draw();
    // With the index buffer bound.
    inline void draw_elements();

    PrimitiveType prim_type_;
    DataType index_type_ = UNSIGNED_BYTE;
    std::vector<std::uint8_t> data_;
    std::uint32_t min_index_ = 0;
    std::uint32_t max_index_ = 0;
    bool restart_ = false;
};

} // namespace Qor::GL

#endif
