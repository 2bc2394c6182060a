/*
 * Scans a subject through lazily built states and reports the span of the match. For each state,
 * search records its match, follows plain edges in a tight loop, and decodes the edge for the byte
 * that stopped the loop, calling build where the word is still 0. Under the cache's lock, add_edge
 * steps the threads of a state over the byte, and add_state has close run the resulting sets on to
 * their byte tests. Edge words and end_match are atomics read without the lock, while the scratch
 * vectors and states_made_ belong to whoever holds it. Start positions stay in the Run and change
 * through move.
 */
#include "strings/regexsearchdfa.h"

#include "strings/regex.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include <algorithm>

namespace Qor {

namespace {

constexpr std::size_t npos = std::string::npos;

} // namespace

// The program is kept by reference, so it must outlive this object. The cache is given 8 MiB plus
// 1 KiB per unit of program size: 8388608 + 102400 bytes for a size of 100.
RegexSearchDfa::RegexSearchDfa(const RegexProgram &program)
    : program_(program)
    , classes_(program.classes())
    , cache_((std::size_t(8) << 20) + program.size() * 1024)
{}

RegexSearchDfa::Cache::~Cache()
{
    // The states own vectors on the heap, so their destructors have to be called by hand. The
    // arenas are members and go only after this body, so the states can still be reached here.
    for (State *state : states)
        state->~State();
}

// Inverse of word(). With a Move at 0x1000 and a plain edge the word is 0x1000 | 3 << 1 | 1 =
// 0x1007, which gives back plain, general and the pointer 0x1000. A general edge has no room for
// the next state, so that is read from the Move. The word must not be 0, which stands for an edge
// not built.
RegexSearchDfa::Edge RegexSearchDfa::Edge::of(std::uint64_t word)
{
    static_assert(alignof(State) >= 8 && alignof(Move) >= 8, "the low bits of a word are free");
    Edge edge;
    edge.plain = word & 1;
    edge.change = Change(word >> 1 & 3);
    const auto pointer = std::uintptr_t(word & ~std::uint64_t(7));
    if (edge.change == Change::general) {
        edge.move = reinterpret_cast<const Move *>(pointer);
        edge.next = edge.move->next;
    } else {
        edge.next = reinterpret_cast<State *>(pointer);
    }
    return edge;
}

std::uint64_t RegexSearchDfa::Edge::word() const
{
    const void *pointer = change == Change::general ? static_cast<const void *>(move) : next;
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer)) | std::uint64_t(change) << 1 |
           std::uint64_t(plain);
}

void RegexSearchDfa::give_up()
{
    const std::lock_guard lock(cache_.building());
    policy_.give_up_for_good();
    cache_.drop();
}

// Where the searches find their transitions for half their bytes, a cache given up again is
// given up as briefly as the first time.
void RegexSearchDfa::judge_serving(Run &run)
{
    if (run.scanned < judged_bytes)
        return;
    // With 5000 bytes scanned, 2500 misses still count as served and 2501 do not. Either way the
    // counters start again, so each verdict rests on its own stretch of bytes.
    if (2 * run.missed <= run.scanned)
        policy_.served();
    run.scanned = run.missed = 0;
}

std::size_t RegexSearchDfa::memory()
{
    const std::lock_guard lock(cache_.building());
    const std::shared_ptr<Cache> &cache = cache_.building_current();
    return cache ? cache->memory : 0;
}

std::size_t RegexSearchDfa::memory(const Run &run)
{
    const std::lock_guard lock(cache_.building());
    // A generation that is still current counts as 0 here, as memory() already reports it; adding
    // both results counts nothing twice.
    const Cache *cache = run.cache.generation.get();
    return cache && !cache_.is_current(cache) ? cache->memory : 0;
}

std::shared_ptr<RegexSearchDfa::Cache> RegexSearchDfa::make_cache()
{
    auto cache = std::make_shared<Cache>();
    // The initial state stays out of ids: its kernel is empty and no_start is false, just as for
    // idle, so their keys would be equal although anchors may pass differently at the start of the
    // subject. Idle is listed, so that an edge on which all threads die while starts are still
    // allowed leads back to it.
    cache->initial = add_state(*cache, {}, true, false);
    cache->idle = add_state(*cache, {}, false, false);
    cache->ids.emplace(key_of({}, false), cache->idle);
    return cache;
}

RegexSearchDfa::State *RegexSearchDfa::carry(Cache &cache, const State &s)
{
    // The initial state has no key of its own in ids, and looking it up would yield idle.
    if (s.initial)
        return cache.initial;
    std::string key = key_of(s.kernel, s.no_start);
    if (const auto it = cache.ids.find(key); it != cache.ids.end())
        return it->second;
    State *state = add_state(cache, s.kernel, false, s.no_start);
    cache.ids.emplace(std::move(key), state);
    return state;
}

// begin and end are written whenever a match is seen, and a longer one overwrites them. They mean
// something only with Outcome::found: too_large may come after a provisional match was already
// written.
RegexSearchDfa::Outcome RegexSearchDfa::search(const std::string &subject, std::size_t &begin,
                                               std::size_t &end, Run &run)
{
    const std::size_t size = subject.size();
    if (policy_.goes_without(size))
        return Outcome::too_large;
    // A search that passed the policy as another gave the cache up makes none.
    const Cache *cache =
        cache_.take(run.cache, [this] { return policy_.given_up() ? nullptr : make_cache(); });
    if (!cache)
        return Outcome::too_large;
    const auto &class_of = program_.class_of();
    bool found = false;
    auto record = [&](std::uint32_t set, std::size_t pos) {
        // A set number past the tracked starts is the start set, which begins at pos and so
        // matches empty. With starts {3, 7} and first_set 0, set 1 begins at 7 and set 2 at pos.
        begin = run.first_set + set < run.starts.size() ? run.starts[run.first_set + set] : pos;
        end = pos;
        found = true;
    };
    run.starts.clear();
    run.first_set = 0;
    run.made_at = npos;
    run.built_since = 0;
    State *s = cache->initial;
    std::size_t pos = 0;
    for (;;) {
        if (pos == size) {
            const std::int32_t set = end_match(*s);
            if (set >= 0)
                record(std::uint32_t(set), pos);
            break;
        }
        if (s == cache->idle) {
            pos = program_.next_start(subject, pos);
            if (pos == npos) {
                // No match can start any more, and the bytes skipped count as scanned below.
                pos = size;
                break;
            }
        }
        const Info info = s->info;
        if (info.match >= 0)
            record(std::uint32_t(info.match), pos);
        // Tested after the match is recorded, since a state can match and have no thread left.
        if (info.dead)
            break;
        // The states passed on the way need no look at their info: plain edges lead only to states
        // that neither match nor are dead or idle.
        pos = follow_plain_edges(subject, pos, s, run);
        if (pos == size)
            continue;
        const unsigned char c = subject[pos];
        const std::size_t byte_class = class_of[c];
        std::uint64_t word = s->edges()[byte_class].load(std::memory_order_acquire);
        if (word == 0) {
            ++run.missed;
            if (!build(run, s, byte_class, c, pos)) {
                // Its misses, whose bytes it does not count, would make later searches that
                // the cache serves look as if it did not.
                run.scanned = run.missed = 0;
                return Outcome::too_large;
            }
            // build may have moved the run to another generation and s with it. The idle test
            // above compares pointers, so cache has to follow.
            cache = run.cache.generation.get();
            word = s->edges()[byte_class].load(std::memory_order_acquire);
        }
        const Edge edge = Edge::of(word);
        // Applied before pos moves on, because a set that begins on this edge starts at the byte
        // being consumed.
        move(edge, pos, run);
        s = edge.next;
        ++pos;
    }
    run.scanned += pos;
    judge_serving(run);
    return found ? Outcome::found : Outcome::none;
}

bool RegexSearchDfa::build(Run &run, State *&s, std::size_t byte_class, unsigned char c,
                           std::size_t pos)
{
    // The generation let go, where this was its last hold, is freed once the lock is let go.
    std::shared_ptr<Cache> released;
    const std::lock_guard lock(cache_.building());
    states_made_ = 0;
    const bool built = build_locked(run, s, byte_class, c, pos, released);
    run.built_since += states_made_;
    return built;
}

void RegexSearchDfa::hold_current(Run &run, std::shared_ptr<Cache> &released)
{
    // The old generation is moved out first, as the next call overwrites the hold, and the states
    // in it would otherwise be freed under the lock if this was their last.
    released = std::move(run.cache.generation);
    cache_.hold_current(run.cache);
}

bool RegexSearchDfa::build_locked(Run &run, State *&s, std::size_t byte_class, unsigned char c,
                                  std::size_t pos, std::shared_ptr<Cache> &released)
{
    Cache *cache = run.cache.generation.get();
    if (!cache_.is_current(cache)) {
        // Replaced since this search took it: go on in the one that searches use now.
        Cache *now = cache_.building_current().get();
        // With no current cache there is nowhere to build, and the search ends as too_large.
        if (!now)
            return false;
        // Done while the run still holds the old generation, since s lies in it until this
        // assignment.
        s = carry(*now, *s);
        hold_current(run, released);
        cache = now;
        run.made_at = npos;
    }
    // Another search may have built the edge while this one waited for the lock. Edges are stored
    // under that lock, so a relaxed load is enough to see it.
    if (s->edges()[byte_class].load(std::memory_order_relaxed) != 0)
        return true;
    if (add_edge(*cache, *s, byte_class, c)) {
        cache_.count(cache->memory);
        return true;
    }
    // Judged on what this search did alone, in a cache that it made.
    const std::size_t scanned = run.made_at == npos ? 0 : pos - run.made_at;
    // After 1000 bytes, 900 states give 4000 < 4500 and count as thrashing, while 800 give 4000 <
    // 4000 and do not. A run that did not make this generation is never judged so, and gets a
    // fresh one.
    const bool thrashing =
        run.made_at != npos && 4 * scanned < bytes_per_state_4 * (run.built_since + states_made_);
    if (!thrashing) {
        std::shared_ptr<Cache> fresh = make_cache();
        s = carry(*fresh, *s);
        cache_.replace(std::move(fresh));
        hold_current(run, released);
        cache = run.cache.generation.get();
        run.made_at = pos;
        // The states that make_cache and carry just added are the cost of the change, not of
        // scanning, so they are not counted; build adds those made from here on.
        run.built_since = states_made_ = 0;
        // This fails too where the first states alone exceed the bound, and then the cache is
        // given up after all.
        if (add_edge(*cache, *s, byte_class, c)) {
            cache_.count(cache->memory);
            return true;
        }
    }
    // Given up for as many bytes as the search scanned in the cache it made, and twice as many
    // each further time.
    policy_.give_up(scanned);
    cache_.drop();
    return false;
}

std::size_t RegexSearchDfa::follow_plain_edges(const std::string &subject, std::size_t pos,
                                               State *&s, Run &run) const
{
    const unsigned char *class_of = program_.class_of().data();
    const auto *bytes = reinterpret_cast<const unsigned char *>(subject.data());
    const std::size_t size = subject.size();
    State *state = s;
    for (; pos < size; ++pos) {
        // The acquire load pairs with the release store in add_edge, so the state behind the
        // pointer is seen complete.
        const std::uint64_t word =
            state->edges()[class_of[bytes[pos]]].load(std::memory_order_acquire);
        // Most are plain and change no start position: bit 0 alone is set.
        if ((word & 7) == 1) {
            state = reinterpret_cast<State *>(std::uintptr_t(word - 1));
            continue;
        }
        // An edge not built yet is 0 and stops here as well; search tells the two cases apart.
        if (!(word & 1))
            break;
        const Edge edge = Edge::of(word);
        move(edge, pos, run);
        state = edge.next;
    }
    s = state;
    return pos;
}

std::string RegexSearchDfa::key_of(const std::vector<Pc> &kernel, bool no_start)
{
    // The raw positions, marks included, followed by one byte for the flag. Equal keys thus mean
    // equal sets in the same order, provided each set is sorted, as add_edge does.
    std::string key(reinterpret_cast<const char *>(kernel.data()), kernel.size() * sizeof(Pc));
    key += char(no_start);
    return key;
}

// Runs the sets of kernel (and a starting thread unless no_start) on to their byte tests;
// closed receives the sets, and the result is the first set to match, or -1.
std::int32_t RegexSearchDfa::close(const std::vector<Pc> &kernel, bool initial, bool no_start,
                                   bool at_end, std::vector<Pc> &closed)
{
    const std::string &code = program_.code();
    const RegexProgram::Context context{initial, at_end};
    // Shared by all sets of the call, not reset for each: a position that an earlier set reached
    // is dropped from the later ones, whose match would start further right.
    seen_.assign(code.size(), false);
    closed.clear();
    std::int32_t set = 0;
    auto run = [&](auto first, auto last) {
        stack_.assign(first, last);
        bool matched = false;
        while (!stack_.empty()) {
            const std::size_t pc = stack_.back();
            stack_.pop_back();
            // The seen test also ends loops in the program that consume nothing.
            if (pc >= code.size() || seen_[pc])
                continue;
            seen_[pc] = true;
            std::size_t next;
            switch (program_.op(pc)) {
            case Regex::JUMP:
                stack_.push_back(Pc(program_.jump_target(pc)));
                break;
            case Regex::ND_JUMP:
                stack_.push_back(Pc(program_.jump_target(pc)));
                stack_.push_back(Pc(pc + RegexProgram::jump_size));
                break;
            case Regex::GROUP_END:
                // Operand 0 closes the whole match. The walk goes on, since other threads of the
                // same set may still find a longer one.
                if (program_.operand(pc) == 0)
                    matched = true;
                [[fallthrough]];
            case Regex::GROUP_BEGIN:
                stack_.push_back(Pc(pc + RegexProgram::jump_size));
                break;
            default:
                if (program_.consumes(pc))
                    closed.push_back(Pc(pc));
                else if (program_.anchor_passes(pc, context, next))
                    stack_.push_back(Pc(next));
            }
        }
        closed.push_back(mark);
        return matched;
    };
    for (auto first = kernel.begin(); first != kernel.end(); ++set) {
        auto last = std::find(first, kernel.end(), mark);
        // Later sets are left out of closed, so they end here, while the matching set has been run
        // on in full and can go on.
        if (run(first, last))
            return set;
        // Relies on each set in a kernel ending in a mark. For {5, mark, 9, mark}, 5 is set 0, 9
        // is set 1 and the starting thread below is set 2.
        first = last + 1;
    }
    const Pc start = 0;
    if (!no_start && run(&start, &start + 1))
        return set;
    return -1;
}

RegexSearchDfa::State *RegexSearchDfa::add_state(Cache &cache, std::vector<Pc> kernel, bool initial,
                                                 bool no_start)
{
    // Made empty, it holds nothing to free until it is listed for its destruction.
    State *state = StateBlock::make(cache.arena, classes_);
    cache.states.push_back(state);
    ++states_made_;
    state->kernel = std::move(kernel);
    state->initial = initial;
    state->no_start = no_start;
    state->info.match = close(state->kernel, initial, no_start, false, state->closed);
    // A match bars new starts just as no_start does. If closed then holds nothing but marks, or
    // nothing at all, no further byte can change the result.
    state->info.dead =
        (no_start || state->info.match >= 0) &&
        std::all_of(state->closed.begin(), state->closed.end(), [](Pc pc) { return pc == mark; });
    // The kernel is held twice: in the state and as its key.
    cache.memory +=
        (state->kernel.capacity() + state->kernel.size() + state->closed.capacity()) * sizeof(Pc) +
        classes_ * sizeof(std::uint64_t) + sizeof(State) + 64;
    return state;
}

std::int32_t RegexSearchDfa::end_match(State &s)
{
    // Worked out on first need, as few states are ever reached at the end of a subject. The value
    // is tested again under the lock, which also guards scratch_ and the other vectors that close
    // uses.
    std::int32_t set = s.end_match.load(std::memory_order_acquire);
    if (set != -2)
        return set;
    const std::lock_guard lock(cache_.building());
    set = s.end_match.load(std::memory_order_relaxed);
    if (set == -2) {
        set = close(s.kernel, s.initial, true, true, scratch_);
        s.end_match.store(set, std::memory_order_release);
    }
    return set;
}

// Builds and publishes the transition of state s on byte c, which stands for its class; false
// when the cache has grown too large.
bool RegexSearchDfa::add_edge(Cache &cache, State &s, std::size_t byte_class, unsigned char c)
{
    // Once a set has matched, a match starting later can no longer win, and this holds for all
    // states that follow.
    const bool no_start = s.no_start || s.info.match >= 0;
    std::vector<Pc> kernel;
    std::vector<std::int32_t> origins;
    seen_.assign(program_.size(), false);
    std::int32_t set = 0;
    std::size_t set_begin = 0;
    for (Pc pc : s.closed) {
        if (pc == mark) {
            // A set whose threads all died leaves neither a mark nor an origin. If set 0 dies and
            // set 1 moves to position 9, kernel is {9, mark} and origins is {1}.
            if (kernel.size() > set_begin) {
                // close leaves positions in the order of its stack; sorting gives equal sets equal
                // keys.
                std::sort(kernel.begin() + std::ptrdiff_t(set_begin), kernel.end());
                kernel.push_back(mark);
                set_begin = kernel.size();
                origins.push_back(set);
            }
            ++set;
            continue;
        }
        const std::size_t next = program_.after(pc, c);
        // A position outside the program means that the thread failed on c. One already taken by
        // an earlier set is dropped.
        if (next < program_.size() && !seen_[next]) {
            seen_[next] = true;
            kernel.push_back(Pc(next));
        }
    }
    std::string key = key_of(kernel, no_start);
    Edge edge;
    if (const auto it = cache.ids.find(key); it != cache.ids.end()) {
        edge.next = it->second;
    } else {
        // Tested only where a new state is needed, so edges between known states can still be
        // added to a full cache. As it is tested beforehand, memory can pass the bound by the last
        // addition.
        if (cache.memory > cache_.bound())
            return false;
        edge.next = add_state(cache, std::move(kernel), false, no_start);
        cache.ids.emplace(std::move(key), edge.next);
    }
    set_change(cache, edge, origins, kernel_sets(s));
    edge.plain = edge.next->info.match < 0 && !edge.next->info.dead && edge.next != cache.idle;
    // The state and its Move must be complete before this store, as searches follow the word
    // without the lock.
    s.edges()[byte_class].store(edge.word(), std::memory_order_release);
    return true;
}

std::size_t RegexSearchDfa::kernel_sets(const State &state)
{
    return std::size_t(std::count(state.kernel.begin(), state.kernel.end(), mark));
}

void RegexSearchDfa::set_change(Cache &cache, Edge &edge, const std::vector<std::int32_t> &origins,
                                std::size_t sets)
{
    // The start set is numbered after the kernel's sets, so its number equals sets, and it has no
    // start position to carry over yet.
    const bool begins = !origins.empty() && std::size_t(origins.back()) == sets;
    const auto kept = std::uint32_t(origins.size() - begins);
    if (kept == 0) {
        edge.change = begins ? Change::restart : Change::clear;
        return;
    }
    if (kept == sets && !begins)
        return; // every set goes on
    // Take five sets and origins {1, 3, 4, 5}: begins is true, kept is 3 and dropped is 1.
    // Relative to set 1, the sets come from 0, 2 and 3; the first stays put, and the others join
    // into one shift {from 2, to 1, length 2}.
    const auto dropped = std::uint32_t(origins[0]);
    shifts_.clear();
    for (std::uint32_t to = 0; to < kept; ++to) {
        const std::uint32_t from = std::uint32_t(origins[to]) - dropped;
        if (from == to)
            continue;
        // Once a set has ended, every set after it moves: shifts follow on from each other.
        Shift *last = shifts_.empty() ? nullptr : &shifts_.back();
        if (last && last->from + last->length == from)
            ++last->length;
        else
            shifts_.push_back({from, to, 1});
    }
    Move *move = MoveBlock::make(cache.move_arena, shifts_.size());
    *move = {edge.next, dropped, kept, std::uint32_t(shifts_.size()), begins};
    std::copy(shifts_.begin(), shifts_.end(), MoveBlock::elements(move));
    cache.memory += sizeof(Move) + shifts_.size() * sizeof(Shift);
    edge.change = Change::general;
    edge.move = move;
}

void RegexSearchDfa::move(const Edge &edge, std::size_t pos, Run &run)
{
    switch (edge.change) {
    case Change::none:
        return;
    case Change::clear:
        run.starts.clear();
        run.first_set = 0;
        return;
    case Change::restart:
        run.starts.assign(1, pos);
        run.first_set = 0;
        return;
    case Change::general:
        move_sets(*edge.move, pos, run);
        return;
    }
}

// With starts {10, 20, 30, 40, 50}, first_set 0 and the shift {2, 1, 2} after dropping one set,
// first points at 20; 40 and 50 move over 30, and resize leaves {10, 20, 40, 50}, to which pos is
// added.
void RegexSearchDfa::move_sets(const Move &change, std::size_t pos, Run &run)
{
    std::vector<std::size_t> &starts = run.starts;
    run.first_set += change.dropped;
    std::size_t *const first = starts.data() + run.first_set;
    const Shift *shifts = MoveBlock::elements(&change);
    for (std::uint32_t i = 0; i < change.shifts; ++i)
        std::copy_n(first + shifts[i].from, shifts[i].length, first + shifts[i].to);
    starts.resize(run.first_set + change.kept);
    if (change.begins)
        starts.push_back(pos);
    // The ended sets before first_set go once they outnumber the live ones, so that each
    // costs one copy at most.
    if (2 * run.first_set > starts.size()) {
        starts.erase(starts.begin(), starts.begin() + std::ptrdiff_t(run.first_set));
        run.first_set = 0;
    }
}

} // namespace Qor
