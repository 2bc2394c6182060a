#include "strings/regexsearchdfa.h"

#include "strings/regex.h"

#include <utility>

#include <algorithm>

namespace Qor {

namespace {

constexpr std::size_t npos = std::string::npos;

} // namespace

RegexSearchDfa::RegexSearchDfa(const RegexProgram &program)
    : program_(program)
    , max_memory_((std::size_t(8) << 20) + program.size() * 1024)
{}

void RegexSearchDfa::give_up()
{
    states_ = {};
    info_ = {};
    edges_ = {};
    moves_ = {};
    ids_ = {};
    memory_ = 0;
    given_up_ = true;
}

std::uint32_t RegexSearchDfa::restart_from(std::uint32_t s)
{
    State kept = std::move(states_[s]);
    states_.clear();
    info_.clear();
    edges_.clear();
    moves_.clear();
    ids_.clear();
    memory_ = 0;
    const bool initial = s == initial_, idle = s == idle_;
    add_fixed_states();
    if (initial || idle)
        return initial ? initial_ : idle_;
    const std::uint32_t id = add_state(kept.kernel, false, kept.no_start);
    ids_.emplace(key_of(kept.kernel, kept.no_start), id);
    return id;
}

RegexSearchDfa::Outcome RegexSearchDfa::search(const std::string &subject, std::size_t &begin,
                                               std::size_t &end)
{
    if (given_up())
        return Outcome::too_large;
    if (classes_ == 0) {
        classes_ = program_.classes();
        add_fixed_states();
    }
    const std::size_t size = subject.size();
    const auto &class_of = program_.class_of();
    bool found = false;
    auto record = [&](std::uint32_t set, std::size_t pos) {
        begin = first_set_ + set < starts_.size() ? starts_[first_set_ + set] : pos;
        end = pos;
        found = true;
    };
    starts_.clear();
    first_set_ = 0;
    std::uint32_t s = initial_;
    std::size_t emptied_at = npos;
    for (std::size_t pos = 0;;) {
        if (pos == size) {
            const std::int32_t set = end_match(s);
            if (set >= 0)
                record(std::uint32_t(set), pos);
            break;
        }
        if (s == idle_) {
            pos = program_.next_start(subject, pos);
            if (pos == npos)
                break;
        }
        const Info info = info_[s];
        if (info.match >= 0)
            record(std::uint32_t(info.match), pos);
        if (info.dead)
            break;
        pos = follow_plain_edges(subject, pos, s);
        if (pos == size)
            continue;
        const unsigned char c = subject[pos];
        std::size_t edge = std::size_t(s) * classes_ + class_of[c];
        if (edges_[edge].next < 0 && !add_edge(s, edge, c)) {
            const bool thrashing =
                emptied_at != npos && pos - emptied_at < bytes_per_state * states_.size();
            if (!thrashing) {
                emptied_at = pos;
                s = restart_from(s);
                edge = std::size_t(s) * classes_ + class_of[c];
            }
            if (thrashing || !add_edge(s, edge, c)) {
                give_up();
                return Outcome::too_large;
            }
        }
        move(edges_[edge], pos);
        s = std::uint32_t(edges_[edge].next);
        ++pos;
    }
    return found ? Outcome::found : Outcome::none;
}

std::size_t RegexSearchDfa::follow_plain_edges(const std::string &subject, std::size_t pos,
                                               std::uint32_t &s)
{
    const Edge *edges = edges_.data();
    const unsigned char *class_of = program_.class_of().data();
    const auto *bytes = reinterpret_cast<const unsigned char *>(subject.data());
    const std::size_t classes = classes_, size = subject.size();
    std::uint32_t state = s;
    for (; pos < size; ++pos) {
        const Edge &edge = edges[std::size_t(state) * classes + class_of[bytes[pos]]];
        if (!edge.plain)
            break;
        move(edge, pos);
        state = std::uint32_t(edge.next);
    }
    s = state;
    return pos;
}

void RegexSearchDfa::add_fixed_states()
{
    initial_ = add_state({}, true, false);
    idle_ = add_state({}, false, false);
    ids_.emplace(key_of({}, false), idle_);
}

std::string RegexSearchDfa::key_of(const std::vector<Pc> &kernel, bool no_start)
{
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
    seen_.assign(code.size(), false);
    closed.clear();
    std::int32_t set = 0;
    auto run = [&](auto first, auto last) {
        stack_.assign(first, last);
        bool matched = false;
        while (!stack_.empty()) {
            const std::size_t pc = stack_.back();
            stack_.pop_back();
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
        if (run(first, last))
            return set;
        first = last + 1;
    }
    const Pc start = 0;
    if (!no_start && run(&start, &start + 1))
        return set;
    return -1;
}

std::uint32_t RegexSearchDfa::add_state(std::vector<Pc> kernel, bool initial, bool no_start)
{
    State state{std::move(kernel), initial, no_start, {}};
    Info info;
    info.match = close(state.kernel, initial, no_start, false, state.closed);
    info.dead =
        (no_start || info.match >= 0) &&
        std::all_of(state.closed.begin(), state.closed.end(), [](Pc pc) { return pc == mark; });
    // The kernel is held twice: in the state and as its key.
    memory_ +=
        (state.kernel.capacity() + state.kernel.size() + state.closed.capacity()) * sizeof(Pc) +
        classes_ * sizeof(Edge) + sizeof(State) + 64;
    const auto id = std::uint32_t(states_.size());
    states_.push_back(std::move(state));
    info_.push_back(info);
    edges_.resize(edges_.size() + classes_);
    return id;
}

std::int32_t RegexSearchDfa::end_match(std::uint32_t s)
{
    State &state = states_[s];
    if (state.end_match == -2)
        state.end_match = close(state.kernel, state.initial, true, true, scratch_);
    return state.end_match;
}

// Fills the transition of state s on byte c, which stands for its class; false when the
// cache has grown too large.
bool RegexSearchDfa::add_edge(std::uint32_t s, std::size_t edge, unsigned char c)
{
    const State &state = states_[s];
    const bool no_start = state.no_start || info_[s].match >= 0;
    std::vector<Pc> kernel;
    std::vector<std::int32_t> origins;
    seen_.assign(program_.size(), false);
    std::int32_t set = 0;
    std::size_t set_begin = 0;
    for (Pc pc : state.closed) {
        if (pc == mark) {
            if (kernel.size() > set_begin) {
                std::sort(kernel.begin() + std::ptrdiff_t(set_begin), kernel.end());
                kernel.push_back(mark);
                set_begin = kernel.size();
                origins.push_back(set);
            }
            ++set;
            continue;
        }
        const std::size_t next = program_.after(pc, c);
        if (next < program_.size() && !seen_[next]) {
            seen_[next] = true;
            kernel.push_back(Pc(next));
        }
    }
    auto [it, added] = ids_.try_emplace(key_of(kernel, no_start), 0);
    if (added) {
        if (memory_ > max_memory_)
            return false;
        it->second = add_state(std::move(kernel), false, no_start);
    }
    const std::uint32_t next = it->second;
    edges_[edge].next = std::int32_t(next);
    set_change(edges_[edge], origins, kernel_sets(states_[s]));
    edges_[edge].plain = info_[next].match < 0 && !info_[next].dead && next != idle_;
    return true;
}

std::size_t RegexSearchDfa::kernel_sets(const State &state)
{
    return std::size_t(std::count(state.kernel.begin(), state.kernel.end(), mark));
}

void RegexSearchDfa::set_change(Edge &edge, const std::vector<std::int32_t> &origins,
                                std::size_t sets)
{
    Move change;
    change.begins = !origins.empty() && std::size_t(origins.back()) == sets;
    change.kept = std::uint32_t(origins.size() - change.begins);
    if (change.kept == 0) {
        edge.change = change.begins ? Change::restart : Change::clear;
        return;
    }
    if (change.kept == sets && !change.begins)
        return; // every set goes on
    change.dropped = std::uint32_t(origins[0]);
    for (std::uint32_t to = 0; to < change.kept; ++to) {
        const std::uint32_t from = std::uint32_t(origins[to]) - change.dropped;
        if (from == to)
            continue;
        // Once a set has ended, every set after it moves: runs follow on from each other.
        Run *last = change.runs.empty() ? nullptr : &change.runs.back();
        if (last && last->from + last->length == from)
            ++last->length;
        else
            change.runs.push_back({from, to, 1});
    }
    edge.change = Change::general;
    edge.moves = std::int32_t(moves_.size());
    memory_ += sizeof(Move) + change.runs.size() * sizeof(Run);
    moves_.push_back(std::move(change));
}

void RegexSearchDfa::move(const Edge &edge, std::size_t pos)
{
    switch (edge.change) {
    case Change::none:
        return;
    case Change::clear:
        starts_.clear();
        first_set_ = 0;
        return;
    case Change::restart:
        starts_.assign(1, pos);
        first_set_ = 0;
        return;
    case Change::general:
        move_sets(moves_[std::size_t(edge.moves)], pos);
        return;
    }
}

void RegexSearchDfa::move_sets(const Move &change, std::size_t pos)
{
    first_set_ += change.dropped;
    std::size_t *const first = starts_.data() + first_set_;
    for (const Run &run : change.runs)
        std::copy_n(first + run.from, run.length, first + run.to);
    starts_.resize(first_set_ + change.kept);
    if (change.begins)
        starts_.push_back(pos);
    // The ended sets before first_set_ go once they outnumber the live ones, so that each
    // costs one copy at most.
    if (2 * first_set_ > starts_.size()) {
        starts_.erase(starts_.begin(), starts_.begin() + std::ptrdiff_t(first_set_));
        first_set_ = 0;
    }
}

} // namespace Qor
