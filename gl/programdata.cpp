/*
 * Keeps a set of named uniform values and sends the ones that the current program uses to OpenGL.
 * Values sit in numbered slots, and a mask of changed slots records what still has to be passed
 * on. Applying spreads that mask over cached blocks and per-layout records, refreshes what is
 * dirty, and flattens the outcome into an upload list that is replayed while values and layout
 * stay the same. The caches hold raw pointers to values and blocks, so code that replaces or
 * removes a value must mark the change or drop the caches before the next apply. Two loaders at
 * the end fill the set from data files.
 */
#include "gl/programdata.h"

#include "core/key_error.h"
#include "gl/buffer.h"
#include "gl/color.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/uniform.h"
#include "gl/uniformarray.h"
#include "gl/uniformblock.h"
#include "gl/uniformmatrix.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <cstring>
#include <stdexcept>

namespace Qor::GL {

// The program is used only to check names as values are stored; apply() works with whichever
// program is current at that time.
ProgramData::ProgramData(const Program *program)
    : tied_program_(program)
{
}

// Clones the values so that the two sets can change independently. The caches are left out because
// their pointers lead to the source's values and blocks.
ProgramData::ProgramData(const ProgramData &other)
    : uniform_slots_(other.uniform_slots_)
{
    uniforms_.reserve(other.uniforms_.size());
    for (const auto &value : other.uniforms_)
        uniforms_.emplace_back(value->clone());
}

ProgramData &ProgramData::operator=(const ProgramData &other)
{
    if (&other == this)
        return *this;
    // Everything that can fail while copying is done on locals first, so an exception from a clone
    // or an allocation leaves this object as it was.
    std::vector<std::unique_ptr<Uniform>> values;
    values.reserve(other.uniforms_.size());
    for (const auto &value : other.uniforms_)
        values.emplace_back(value->clone());
    std::map<std::string, unsigned> slots = other.uniform_slots_;

    // Must come before the swap: the old values die with the local vector on return, and the
    // caches still point to them.
    clear_caches();
    // Untied, as a copy is.
    tied_program_ = nullptr;
    uniform_slots_.swap(slots);
    uniforms_.swap(values);
    // With the caches empty there is no block or record left for a pending change to mark.
    changes_ = 0;
    return *this;
}

// Defined here, where the types held by unique pointers are complete, as deleting them requires.
ProgramData::~ProgramData() = default;

// Drops everything derived from the values, but not the values themselves. The next apply() builds
// it again for the layout it needs.
void ProgramData::clear_caches()
{
    uploads_valid_ = false;
    programs_.clear();
    // Blocks go before the buffer they were told to use. The pointer to the last one must be reset
    // too, or the next buffered block would be chained to a destroyed one.
    blocks_.clear();
    last_buffer_block_ = nullptr;
    buffer_.reset();
}

// Takes ownership of the value at once, so it is freed even if the name is refused.
void ProgramData::uniform(const std::string &name, Uniform *value)
{
    store(name, std::unique_ptr<Uniform>(value));
}

void ProgramData::uniform(const std::string &name, const Uniform &value)
{
    store(name, std::unique_ptr<Uniform>(value.clone()));
}

// The common end of the setters. An existing name keeps its slot and gets a new value object; a
// new name is appended as the last slot.
void ProgramData::store(const std::string &name, std::unique_ptr<Uniform> value)
{
    // Names are checked before anything is modified. Without a tied program only a trailing
    // bracket is refused: "a[1]" throws, while "a[1].b" passes.
    if (tied_program_)
        tied_program_->get_uniform_info(name);
    else if (name.ends_with(']'))
        throw std::invalid_argument("ProgramData::uniform");

    auto i = uniform_slots_.find(name);
    if (i != uniform_slots_.end()) {
        const unsigned slot = i->second;
        uniforms_[slot] = std::move(value);
        // Slot 3 sets bit 3, which is 8. Slots from 32 up have no bit of their own, so a change to
        // slot 40 marks everything. Bits add up until an apply passes them on.
        changes_ |= slot < 32 ? Mask(1) << slot : ALL;
        return;
    }
    uniforms_.push_back(std::move(value));
    // The vector and the name map must agree, so a failed map insertion takes the appended value
    // back out.
    try {
        uniform_slots_.emplace(name, static_cast<unsigned>(uniforms_.size() - 1));
    } catch (...) {
        uniforms_.pop_back();
        throw;
    }
    // A new name may be a member of blocks whose use masks were computed without it. No single bit
    // would reach those, so ALL forces the masks and bindings to be worked out again.
    changes_ = ALL;
}

void ProgramData::uniform(const std::string &name, int v)
{
    store(name, std::make_unique<UniformScalar<int>>(v));
}

void ProgramData::uniform(const std::string &name, float v)
{
    store(name, std::make_unique<UniformScalar<float>>(v));
}

// The component overloads pack their arguments into an array and go on to the pointer form, where
// the element type selects the int or float value class.
void ProgramData::uniform(const std::string &name, int v0, int v1)
{
    const int v[] = {v0, v1};
    uniform2(name, v);
}

void ProgramData::uniform(const std::string &name, float v0, float v1)
{
    const float v[] = {v0, v1};
    uniform2(name, v);
}

void ProgramData::uniform(const std::string &name, int v0, int v1, int v2)
{
    const int v[] = {v0, v1, v2};
    uniform3(name, v);
}

void ProgramData::uniform(const std::string &name, float v0, float v1, float v2)
{
    const float v[] = {v0, v1, v2};
    uniform3(name, v);
}

void ProgramData::uniform(const std::string &name, const LinAl::Vector<float, 3> &v)
{
    uniform3(name, v.data());
}

void ProgramData::uniform(const std::string &name, int v0, int v1, int v2, int v3)
{
    const int v[] = {v0, v1, v2, v3};
    uniform4(name, v);
}

void ProgramData::uniform(const std::string &name, float v0, float v1, float v2, float v3)
{
    const float v[] = {v0, v1, v2, v3};
    uniform4(name, v);
}

void ProgramData::uniform(const std::string &name, const LinAl::Vector<float, 4> &v)
{
    uniform4(name, v.data());
}

void ProgramData::uniform(const std::string &name, const Color &c)
{
    uniform(name, c.r, c.g, c.b, c.a);
}

void ProgramData::uniform(const std::string &name, const LinAl::Matrix<float, 2, 2> &m)
{
    uniform_matrix2(name, m.data());
}

void ProgramData::uniform(const std::string &name, const LinAl::Matrix<float, 3, 3> &m)
{
    uniform_matrix3(name, m.data());
}

void ProgramData::uniform(const std::string &name, const Matrix &m)
{
    uniform_matrix4(name, m.data());
}

void ProgramData::uniform2(const std::string &name, const int *v)
{
    store(name, std::make_unique<UniformVector<int, 2>>(v));
}

void ProgramData::uniform2(const std::string &name, const float *v)
{
    store(name, std::make_unique<UniformVector<float, 2>>(v));
}

void ProgramData::uniform3(const std::string &name, const int *v)
{
    store(name, std::make_unique<UniformVector<int, 3>>(v));
}

void ProgramData::uniform3(const std::string &name, const float *v)
{
    store(name, std::make_unique<UniformVector<float, 3>>(v));
}

void ProgramData::uniform4(const std::string &name, const int *v)
{
    store(name, std::make_unique<UniformVector<int, 4>>(v));
}

void ProgramData::uniform4(const std::string &name, const float *v)
{
    store(name, std::make_unique<UniformVector<float, 4>>(v));
}

void ProgramData::uniform_matrix2(const std::string &name, const float *v)
{
    store(name, std::make_unique<UniformMatrix<float, 2, 2>>(v));
}

void ProgramData::uniform_matrix3(const std::string &name, const float *v)
{
    store(name, std::make_unique<UniformMatrix<float, 3, 3>>(v));
}

void ProgramData::uniform_matrix4(const std::string &name, const float *v)
{
    store(name, std::make_unique<UniformMatrix<float, 4, 4>>(v));
}

// For the array setters, n counts elements and not single numbers: six floats given to
// uniform3_array() make n equal to 2.
void ProgramData::uniform1_array(const std::string &name, unsigned n, const int *v)
{
    store(name, std::make_unique<UniformArray<UniformScalar<int>>>(n, v));
}

void ProgramData::uniform1_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformScalar<float>>>(n, v));
}

void ProgramData::uniform2_array(const std::string &name, unsigned n, const int *v)
{
    store(name, std::make_unique<UniformArray<UniformVector<int, 2>>>(n, v));
}

void ProgramData::uniform2_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformVector<float, 2>>>(n, v));
}

void ProgramData::uniform3_array(const std::string &name, unsigned n, const int *v)
{
    store(name, std::make_unique<UniformArray<UniformVector<int, 3>>>(n, v));
}

void ProgramData::uniform3_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformVector<float, 3>>>(n, v));
}

void ProgramData::uniform4_array(const std::string &name, unsigned n, const int *v)
{
    store(name, std::make_unique<UniformArray<UniformVector<int, 4>>>(n, v));
}

void ProgramData::uniform4_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformVector<float, 4>>>(n, v));
}

void ProgramData::uniform_matrix2_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformMatrix<float, 2, 2>>>(n, v));
}

void ProgramData::uniform_matrix3_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformMatrix<float, 3, 3>>>(n, v));
}

void ProgramData::uniform_matrix4_array(const std::string &name, unsigned n, const float *v)
{
    store(name, std::make_unique<UniformArray<UniformMatrix<float, 4, 4>>>(n, v));
}

void ProgramData::remove_uniform(const std::string &name)
{
    auto i = uniform_slots_.find(name);
    if (i == uniform_slots_.end())
        return;
    // Default blocks refer to the values by slot-independent pointers; drop every cache so that
    // none keeps the removed value.
    clear_caches();
    // Read the slot before erasing the map entry that holds it.
    const unsigned slot = i->second;
    uniform_slots_.erase(i);
    uniforms_.erase(uniforms_.begin() + slot);
    // Slots stay dense, so those above the gap move down by one. With a, b and c in slots 0, 1 and
    // 2, removing b leaves c in slot 1.
    for (auto &[key, s] : uniform_slots_) {
        if (s > slot)
            --s;
    }
    // After the shift a bit stands for a different value than before, so earlier masks mean
    // nothing.
    changes_ = ALL;
}

// Names come in the map's sorted order, not in the order they were set.
std::vector<std::string> ProgramData::get_uniform_names() const
{
    std::vector<std::string> names;
    names.reserve(uniform_slots_.size());
    for (const auto &[name, slot] : uniform_slots_)
        names.push_back(name);
    return names;
}

// The reference lasts until the value is replaced or removed, or this object is assigned to or
// destroyed. An unknown name throws key_error.
const Uniform &ProgramData::get_uniform(const std::string &name) const
{
    auto i = uniform_slots_.find(name);
    if (i == uniform_slots_.end())
        throw key_error(name);
    return *uniforms_[i->second];
}

// Collects the slots of the block's members that have a value here. Members in slots 0 and 3 give
// 1 + 8 = 9; zero means that no member has a value.
ProgramData::Mask ProgramData::compute_use_mask(const Program::UniformBlockInfo &block) const
{
    Mask mask = 0;
    for (const Program::UniformInfo *member : block.uniforms) {
        auto i = uniform_slots_.find(member->name);
        if (i == uniform_slots_.end())
            continue;
        // A slot without a bit of its own counts as every slot, as a change to it does.
        if (i->second >= 32)
            return ALL;
        mask |= Mask(1) << i->second;
    }
    return mask;
}

// Finds or makes the block for a layout hash, so programs with an equal block layout share one
// block and its contents. Callers keep the returned address in their bindings, so entries of
// blocks_ must not move when others are added.
ProgramData::SharedBlock *ProgramData::get_block(const Program::UniformBlockInfo &block) const
{
    auto i = blocks_.find(block.layout_hash);
    if (i != blocks_.end())
        return &i->second;
    const Mask used = compute_use_mask(block);
    // Nothing is cached for a block without values. Storing a new name later marks ALL, and the
    // rebuild that follows asks again.
    if (!used)
        return nullptr;

    std::unique_ptr<UniformBlock> made;
    // A negative bind point marks a default block, whose values are uploaded one by one by
    // location and need no buffer.
    if (block.bind_point < 0) {
        made = std::make_unique<UniformBlock>();
    } else {
        if (!buffer_) {
            buffer_ = std::make_unique<Buffer>(UNIFORM_BUFFER);
            buffer_->set_usage(STREAM_DRAW);
        }
        made = std::make_unique<UniformBlock>(block.data_size);
        // Buffered blocks share a single buffer. Each is handed the one made before it, which is
        // why the last one is remembered.
        made->use_buffer(buffer_.get(), last_buffer_block_);
        last_buffer_block_ = made.get();
    }
    // Dirty starts out equal to the used slots, so the first update attaches the values.
    return &blocks_.emplace(block.layout_hash, SharedBlock{used, used, std::move(made)})
                .first->second;
}

// Moves pending changes from the set to the cached blocks and records. The argument is the mask of
// the program about to be applied.
void ProgramData::propagate_changes(Mask used) const
{
    // Changes this program does not use stay pending, which keeps the common case cheap: changes 4
    // against used 3 returns here. ALL is let through whatever the mask, since the mask itself may
    // be out of date.
    if (changes_ != ALL && !(changes_ & used))
        return;
    // The pending mask is cleared below, so blocks and records of other programs have to be told
    // now or they would miss the change. With changes 6, a block using slots 2 and 3 (mask 12)
    // gets dirty bit 4.
    for (auto &[hash, shared] : blocks_)
        shared.dirty |= changes_ == ALL ? ALL : shared.used & changes_;
    for (auto &[hash, record] : programs_)
        record.dirty |= changes_ == ALL ? ALL : record.used & changes_;
    changes_ = 0;
}

// Works out anew which block serves each of the program's uniform blocks, and the union of the
// slots they use. It leaves the dirty mask alone, so update() still has to follow.
void ProgramData::rebuild(const Program &program, ProgramUniforms &record) const
{
    const auto &blocks = program.get_uniform_blocks();
    record.bindings.clear();
    record.bindings.reserve(blocks.size());
    record.used = 0;
    for (const auto &[name, info] : blocks) {
        SharedBlock *shared = get_block(info);
        // ALL can mean that names were added, so the stored mask may lack slots. A block shared
        // with another program is recomputed once, since the first update cleans it.
        if (shared && shared->dirty == ALL)
            shared->used = compute_use_mask(info);
        if (shared)
            record.used |= shared->used;
        UniformBlock *block = shared && shared->used ? shared->block.get() : nullptr;
        // An entry is added even for a block without values, because update() walks the bindings
        // and the program's blocks in step.
        record.bindings.push_back(ProgramBlock{info.bind_point, block, shared});
    }
}

// Attaches current values to the dirty blocks of one program. The bindings must come from
// rebuild() for the same layout, as entries are matched to blocks by position.
void ProgramData::update(const Program &program, ProgramUniforms &record) const
{
    bool buffer_updated = false;
    auto binding = record.bindings.begin();
    for (const auto &[name, info] : program.get_uniform_blocks()) {
        const ProgramBlock &entry = *binding++;
        // A shared block may already have been refreshed through another program. It is then
        // skipped here, although this record was dirty.
        SharedBlock *shared = entry.shared;
        if (!shared || !entry.block || !shared->dirty)
            continue;
        // One dirty bit reattaches the whole block, not just the changed member. Members without a
        // value are passed over.
        for (const Program::UniformInfo *member : info.uniforms) {
            auto i = uniform_slots_.find(member->name);
            if (i != uniform_slots_.end())
                entry.block->attach(*member, *uniforms_[i->second]);
        }
        shared->dirty = 0;
        if (entry.bind_point >= 0)
            buffer_updated = true;
    }
    record.dirty = 0;
    // Without direct state access, buffer contents are written through a binding target, so the
    // buffer has to be bound before its blocks are applied.
    if (buffer_updated && !ARB_direct_state_access)
        buffer_->bind_to(UNIFORM_BUFFER);
}

// Brings the upload list up to date for the program's layout. Programs with the same layout hash
// share a record.
void ProgramData::prepare_uploads(const Program &program) const
{
    const Program::LayoutHash layout = program.get_uniform_layout_hash();
    ProgramUniforms &record = programs_[layout];
    // Has to run before the dirty test, since this is what carries pending changes into the
    // record. If they concern other programs only, the existing list is kept.
    propagate_changes(record.used);
    if (uploads_valid_ && layout == uploads_layout_ && !record.dirty)
        return;
    // Until the list is made again: a failure on the way leaves it for the next apply.
    uploads_valid_ = false;
    // A full rebuild is needed only when the set of names may have changed; for a changed value
    // the bindings still hold and update() is enough. Switching to another layout with a clean
    // record skips both and just remakes the list.
    if (record.dirty == ALL)
        rebuild(program, record);
    if (record.dirty)
        update(program, record);

    upload_count_ = 0;
    more_uploads_.clear();
    for (const ProgramBlock &entry : record.bindings) {
        if (!entry.block)
            continue;
        // A block of the other kind goes whole, to be refused when applied.
        if (entry.bind_point >= 0 || entry.block->is_buffer_backed()) {
            add_upload(Upload{entry.bind_point, nullptr, entry.block});
            continue;
        }
        // A default block is flattened into one upload per value, with the uniform location as
        // index. Buffered blocks take a single upload with the bind point as index.
        for (const auto &[location, value] : entry.block->get_values())
            add_upload(Upload{location, value, nullptr});
    }
    uploads_layout_ = layout;
    uploads_valid_ = true;
}

namespace {

// Apart, so that the check before every upload needs no stack frame.
[[noreturn]] [[gnu::noinline]] void throw_no_program()
{
    throw invalid_operation("ProgramData::apply");
}

} // namespace

// Sends the values to the current program and throws invalid_operation if there is none. It is
// const although it may refill the caches, as the named values do not change.
void ProgramData::apply() const
{
    const Program *program = Program::current();
    if (!program)
        throw_no_program();
    // Only a change of value dirties a record, and applying cleans it: while no value changed,
    // the list made for the same layout still holds.
    if (changes_ || !uploads_valid_ || program->get_uniform_layout_hash() != uploads_layout_)
        prepare_uploads(*program);
    // The count alone tells where the list is: up to first_upload_count entries are in the fixed
    // array, and one more puts the complete list in the vector.
    const Upload *upload =
        upload_count_ <= first_upload_count ? first_uploads_.data() : more_uploads_.data();
    for (const Upload *const end = upload + upload_count_; upload != end; ++upload)
        send(*upload);
}

// Appends to the list, keeping it contiguous in one of two places so that apply() can walk it with
// a plain pointer. Short lists need no heap allocation.
void ProgramData::add_upload(const Upload &upload) const
{
    // The fixed array is copied over once, at the first entry that does not fit. Later entries
    // find the count already higher and are only appended.
    if (upload_count_ < first_upload_count) {
        first_uploads_[upload_count_] = upload;
    } else {
        // A longer list lies whole in the vector.
        if (upload_count_ == first_upload_count)
            more_uploads_.assign(first_uploads_.begin(), first_uploads_.end());
        more_uploads_.push_back(upload);
    }
    ++upload_count_;
}

// An upload carries either a value or a block, and the index is a location for the first and a
// bind point for the second.
void ProgramData::send(const Upload &upload)
{
    if (upload.value)
        upload.value->apply(upload.index);
    else
        upload.block->apply(upload.index);
}

// The plain "uniform" keyword is registered once for each scalar and vector signature, next to a
// suffixed keyword that names one signature outright.
ProgramData::Loader::Loader(ProgramData &data)
    : DataFile::ObjectLoader<ProgramData>(data)
{
    add("uniform", &Loader::uniform1i);
    add("uniform1i", &Loader::uniform1i);
    add("uniform", &Loader::uniform1f);
    add("uniform1f", &Loader::uniform1f);
    add("uniform", &Loader::uniform2i);
    add("uniform2i", &Loader::uniform2i);
    add("uniform", &Loader::uniform2f);
    add("uniform2f", &Loader::uniform2f);
    add("uniform", &Loader::uniform3i);
    add("uniform3i", &Loader::uniform3i);
    add("uniform", &Loader::uniform3f);
    add("uniform3f", &Loader::uniform3f);
    add("uniform", &Loader::uniform4i);
    add("uniform4i", &Loader::uniform4i);
    add("uniform", &Loader::uniform4f);
    add("uniform4f", &Loader::uniform4f);
    add("uniform1i_array", &Loader::uniform1i_array);
    add("uniform1f_array", &Loader::uniform1f_array);
    add("uniform2f_array", &Loader::uniform2f_array);
    add("uniform3f_array", &Loader::uniform3f_array);
    add("uniform4f_array", &Loader::uniform4f_array);
    add("uniform_array", &Loader::uniform_array_any);
}

void ProgramData::Loader::uniform1i(const std::string &name, int v)
{
    obj->uniform(name, v);
}

void ProgramData::Loader::uniform1f(const std::string &name, float v)
{
    obj->uniform(name, v);
}

void ProgramData::Loader::uniform2i(const std::string &name, int v0, int v1)
{
    obj->uniform(name, v0, v1);
}

void ProgramData::Loader::uniform2f(const std::string &name, float v0, float v1)
{
    obj->uniform(name, v0, v1);
}

void ProgramData::Loader::uniform3i(const std::string &name, int v0, int v1, int v2)
{
    obj->uniform(name, v0, v1, v2);
}

void ProgramData::Loader::uniform3f(const std::string &name, float v0, float v1, float v2)
{
    obj->uniform(name, v0, v1, v2);
}

void ProgramData::Loader::uniform4i(const std::string &name, int v0, int v1, int v2, int v3)
{
    obj->uniform(name, v0, v1, v2, v3);
}

void ProgramData::Loader::uniform4f(const std::string &name, float v0, float v1, float v2,
                                    float v3)
{
    obj->uniform(name, v0, v1, v2, v3);
}

void ProgramData::Loader::uniform1i_array(const std::string &name)
{
    uniform_array(name, INT, 1);
}

void ProgramData::Loader::uniform1f_array(const std::string &name)
{
    uniform_array(name, FLOAT, 1);
}

void ProgramData::Loader::uniform2f_array(const std::string &name)
{
    uniform_array(name, FLOAT, 2);
}

void ProgramData::Loader::uniform3f_array(const std::string &name)
{
    uniform_array(name, FLOAT, 3);
}

void ProgramData::Loader::uniform4f_array(const std::string &name)
{
    uniform_array(name, FLOAT, 4);
}

// Size 0 tells the array loader to take type and size from the first element. The type passed here
// is a placeholder that is overwritten then.
void ProgramData::Loader::uniform_array_any(const std::string &name)
{
    uniform_array(name, static_cast<DataType>(0), 0);
}

// Loads the nested statements into raw bytes, then hands them to the array setter that fits the
// type and element size.
void ProgramData::Loader::uniform_array(const std::string &name, DataType type,
                                        unsigned element_size)
{
    ArrayLoader elements(type, element_size);
    load_sub(elements);
    const unsigned size = elements.get_element_size();
    const std::vector<char> &data = elements.get_data();
    // An array of open type that got no elements still has size 0, which would make the count
    // below divide by zero.
    if (size == 0 || data.empty())
        throw std::logic_error("empty uniform array");
    // Each component takes 4 bytes, so 24 bytes of three-component elements make 24 / (4 * 3) = 2
    // elements.
    const unsigned count = static_cast<unsigned>(data.size() / (4 * size));

    if (elements.get_type() == INT) {
        // The bytes are copied into a typed vector because char storage may not be read through an
        // int or float pointer.
        std::vector<int> values(data.size() / sizeof(int));
        std::memcpy(values.data(), data.data(), data.size());
        switch (size) {
        case 1: obj->uniform1_array(name, count, values.data()); return;
        case 2: obj->uniform2_array(name, count, values.data()); return;
        case 3: obj->uniform3_array(name, count, values.data()); return;
        case 4: obj->uniform4_array(name, count, values.data()); return;
        default: break;
        }
    } else if (elements.get_type() == FLOAT) {
        std::vector<float> values(data.size() / sizeof(float));
        std::memcpy(values.data(), data.data(), data.size());
        switch (size) {
        case 1: obj->uniform1_array(name, count, values.data()); return;
        case 2: obj->uniform2_array(name, count, values.data()); return;
        case 3: obj->uniform3_array(name, count, values.data()); return;
        case 4: obj->uniform4_array(name, count, values.data()); return;
        default: break;
        }
    } else {
        throw std::logic_error("unsupported array type");
    }
    // Reached through the default cases, when an element has other than one to four components.
    throw std::logic_error("unsupported combination of array type and element size");
}

// Gathers the elements of one array. A nonzero element size fixes the accepted type and size from
// the start; zero leaves both to the first element.
ProgramData::ArrayLoader::ArrayLoader(DataType type, unsigned element_size)
    : type_(type)
    , element_size_(element_size)
{
    add("uniform", &ArrayLoader::uniform1i);
    add("uniform1i", &ArrayLoader::uniform1i);
    add("uniform", &ArrayLoader::uniform1f);
    add("uniform1f", &ArrayLoader::uniform1f);
    add("uniform", &ArrayLoader::uniform2f);
    add("uniform2f", &ArrayLoader::uniform2f);
    add("uniform", &ArrayLoader::uniform3f);
    add("uniform3f", &ArrayLoader::uniform3f);
    add("uniform", &ArrayLoader::uniform4f);
    add("uniform4f", &ArrayLoader::uniform4f);
}

void ProgramData::ArrayLoader::uniform1i(int v)
{
    append(INT, 1, &v);
}

void ProgramData::ArrayLoader::uniform1f(float v)
{
    append(FLOAT, 1, &v);
}

void ProgramData::ArrayLoader::uniform2f(float v0, float v1)
{
    const float v[] = {v0, v1};
    append(FLOAT, 2, v);
}

void ProgramData::ArrayLoader::uniform3f(float v0, float v1, float v2)
{
    const float v[] = {v0, v1, v2};
    append(FLOAT, 3, v);
}

void ProgramData::ArrayLoader::uniform4f(float v0, float v1, float v2, float v3)
{
    const float v[] = {v0, v1, v2, v3};
    append(FLOAT, 4, v);
}

// Adds one element, given as size components of 4 bytes each. Elements must agree in type and
// size, as the result is a single uniform array.
void ProgramData::ArrayLoader::append(DataType type, unsigned size, const void *values)
{
    // In an open array, a first uniform2f fixes FLOAT and 2; a uniform3f after it then throws.
    // Since the size is no longer 0, this branch is taken once.
    if (element_size_ == 0) {
        type_ = type;
        element_size_ = size;
    } else if (type != type_ || size != element_size_) {
        throw std::logic_error("heterogeneous array contents");
    }
    const char *bytes = static_cast<const char *>(values);
    data_.insert(data_.end(), bytes, bytes + size * 4);
}

} // namespace Qor::GL
