/*
 * Builds the workloads on which the regex engines are compared. Each function that returns a Cell
 * gives it a name, a quick flag and a make function; the subjects are built only when make is
 * called, and the run function it returns holds them by shared pointer, so that one engine after
 * another searches the same texts. A run compiles patterns of its own, so no caches carry over
 * from an earlier run, searches under a CPU clock and returns its named measures. Matrix::cells()
 * at the end calls these functions with the parameters of the whole matrix.
 */
#include "matrix.h"

#include "strings/testing/allocationhooks.h"
#include "strings/testing/regexworkloads.h"
#include "strings/testing/threadclock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>

#include <algorithm>

namespace RegexCompare {

namespace {

using Qor::Testing::AllocationHooks;
using Qor::Testing::RegexWorkloads;
using Qor::Testing::ThreadClock;
using Kind = Cell::Measure::Kind;
using Measures = Cell::Measures;
using Pattern = Engine::Pattern;
using Subjects = std::shared_ptr<const std::vector<std::string>>;

// Keeps the compiler from dropping a search whose result goes unused.
inline void keep(std::size_t value)
{
    // The empty statement takes value as an input in a register, so the search that yields it must
    // have been done, while no instruction is added.
    asm volatile("" : : "r"(value) : "memory");
}

std::string number(std::size_t n)
{
    return std::to_string(n);
}

std::vector<std::string> first_of(const std::vector<std::string> &subjects, std::size_t count)
{
    // A list shorter than count is taken whole.
    return {subjects.begin(), subjects.begin() + std::ptrdiff_t(std::min(count, subjects.size()))};
}

// What the engine tells of the caches after a run.
void add_state(Measures &measures, const Pattern &re)
{
    // A figure the engine does not tell is left out, not reported as zero.
    if (const auto kept = re.kept_memory())
        measures.push_back({"kept", Kind::memory, double(*kept)});
    if (const auto caches = re.cache_memory())
        measures.push_back({"caches", Kind::memory, double(*caches)});
    if (const auto given_up = re.cache_given_up())
        measures.push_back({"caches given up", Kind::flag, *given_up ? 1.0 : 0.0});
}

// A fresh pattern's rounds, each a search or a pair of them: the CPU time of all rounds so far
// at each mark, then what the engine tells of the caches.
Measures totals_after(const Pattern &re, std::initializer_list<std::size_t> marks,
                      const std::function<void()> &round)
{
    // The marks must ascend: done lives on between them, so each stretch runs only the rounds
    // still lacking. For marks 60 and 300 the second stretch runs 240 rounds, and total then
    // covers 300.
    Measures measures;
    double total = 0.0;
    std::size_t done = 0;
    for (std::size_t mark : marks) {
        // The clock is put around a whole stretch, not around each round, so that reading it
        // weighs little against short searches.
        total += ThreadClock::seconds_of([&] {
            for (; done < mark; ++done)
                round();
        });
        measures.push_back({"total after " + number(mark), Kind::time, total});
    }
    // Read after the last mark, outside the timing, so the figures show the pattern as all its
    // rounds left it.
    add_state(measures, re);
    return measures;
}

// One subject searched 1,000 times by a fresh pattern: the CPU time of all searches so far
// after 60, 300, 600 and 1,000 of them.
Cell one_subject(std::size_t length, int tail, unsigned seed, bool quick)
{
    auto make = [=] {
        // Shared, because the run function is stored in a std::function and may be copied; a copy
        // then costs a pointer, not the whole subject.
        const auto subject =
            std::make_shared<const std::string>(RegexWorkloads::letters_ab(length, seed));
        const std::string pattern = RegexWorkloads::tail_pattern(tail);
        return Cell::Workload{
            pattern, {*subject}, [=](const Engine &engine) {
                // Compiled before the clock starts, so the totals hold searches alone.
                const auto re = engine.compile(pattern);
                return totals_after(*re, {60, 300, 600, 1000}, [&] { keep(re->search(*subject)); });
            }};
    };
    // The name carries all the parameters but quick: a length of 20000, tail 13 and seed 4 give
    // one-20000-t13-s4.
    return {"one-" + number(length) + "-t" + std::to_string(tail) + "-s" + std::to_string(seed),
            quick, make};
}

// A subject of 100 KB, whose states outgrow the caches, and one of 21 bytes, which fit, searched
// in turn by a fresh pattern: the CPU time of all pairs so far after 20, 60 and 150 of them.
Cell alternating_pairs(bool quick)
{
    auto make = [=] {
        // The a between the groups must stand 21st from the end. An automaton reading from the
        // left cannot know where the end is, so it has to remember which of the recent letters
        // were an a, and random letters lead it to ever more states.
        const std::string pattern = "^([ab]*)a([ab]{20})$";
        // Both subjects match: each has an a followed by exactly 20 letters. In the short one
        // nothing comes before that a, so the first group is empty.
        const auto pair = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
            RegexWorkloads::random_ab(102400, 3) + 'a' + RegexWorkloads::random_ab(20, 4),
            'a' + RegexWorkloads::random_ab(20, 5)});
        return Cell::Workload{pattern, *pair, [=](const Engine &engine) {
                                  const auto re = engine.compile(pattern);
                                  // A round is both searches, so the mark of 150 stands for 300 of
                                  // them.
                                  return totals_after(*re, {20, 60, 150}, [&] {
                                      for (const std::string &subject : *pair)
                                          keep(re->search(subject));
                                  });
                              }};
    };
    return {"alternating-100k-t20", quick, make};
}

// A list searched once by a fresh pattern, compiling included: by the engine's own choice
// and, where the engine lets the way be forced, by each way alone.
double list_seconds(const Engine &engine, const std::string &pattern, Engine::Way way,
                    const std::vector<std::string> &subjects, std::unique_ptr<Pattern> &re)
{
    // The pattern of an earlier way is dropped untimed.
    re.reset();
    return ThreadClock::seconds_of([&] {
        // Put into the caller's pointer, so that the pattern outlives the timing: its destruction
        // is not counted, and its state can still be read.
        re = engine.compile(pattern, way);
        for (const std::string &subject : subjects)
            keep(re->search(subject));
    });
}

// A pattern and its subjects.
using List = std::pair<std::string, std::vector<std::string>>;

Cell fresh_list(std::string name, bool quick, std::function<List()> list_of)
{
    // Captures copies, list_of among them, since make is called after fresh_list() has returned.
    auto make = [=] {
        List list = list_of();
        const std::string pattern = list.first;
        const Subjects subjects =
            std::make_shared<const std::vector<std::string>>(std::move(list.second));
        // Only the first 20 subjects go to the check of the groups; the run searches the whole
        // list.
        return Cell::Workload{
            pattern, first_of(*subjects, 20), [=](const Engine &engine) {
                Measures measures;
                // own stays alive until its state is read at the end. The two forced ways share
                // one pointer, so the pattern of the first is gone before the second is compiled.
                std::unique_ptr<Pattern> own, forced;
                const double own_time =
                    list_seconds(engine, pattern, Engine::Way::own, *subjects, own);
                measures.push_back({"own", Kind::time, own_time});
                if (engine.has_ways()) {
                    const double paths =
                        list_seconds(engine, pattern, Engine::Way::paths, *subjects, forced);
                    const double dfa =
                        list_seconds(engine, pattern, Engine::Way::group_dfa, *subjects, forced);
                    measures.push_back({"paths", Kind::time, paths});
                    measures.push_back({"group DFA", Kind::time, dfa});
                    // If own takes 3 s, paths 2 s and the group DFA 6 s, this is 1.5 and the next
                    // figure 0.5. Near 1 here, the engine's choice did about as well as the better
                    // way; near 1 in the next, about as badly as the worse.
                    measures.push_back(
                        {"own ÷ cheaper way", Kind::value, own_time / std::min(paths, dfa)});
                    measures.push_back(
                        {"own ÷ dearer way", Kind::value, own_time / std::max(paths, dfa)});
                }
                // The state is that of the engine's own choice; the forced patterns' is not
                // reported.
                add_state(measures, *own);
                return measures;
            }};
    };
    return {std::move(name), quick, make};
}

Cell mixed_list(const char *prefix, int tail, int count, bool quick)
{
    // The tail shapes both the pattern and the subjects, so the two must be given the same one.
    // The count is not put into the name; only a prefix such as rent160 can show it.
    return fresh_list(prefix + std::string("-t") + std::to_string(tail), quick, [=] {
        return List{RegexWorkloads::tail_pattern(tail), RegexWorkloads::mixed_lengths(tail, count)};
    });
}

Cell short_subjects(int form, bool quick)
{
    // The tail is not a parameter here: it comes with the subjects of the form, and the pattern is
    // built from it.
    return fresh_list("short-" + std::to_string(form), quick, [form] {
        RegexWorkloads::ShortSubjects workload = RegexWorkloads::short_subjects(form);
        return List{RegexWorkloads::tail_pattern(workload.tail), std::move(workload.subjects)};
    });
}

// A list searched by every thread once, so that the caches hold what it needs, then over and
// over by every thread at once: the CPU time of a search.
Cell warm(std::string name, bool quick, int threads,
          std::function<RegexWorkloads::Lines()> lines_of)
{
    auto make = [=] {
        const auto lines = std::make_shared<const RegexWorkloads::Lines>(lines_of());
        // The size of one pass sets the number of passes: a list of 100,000 bytes gets 20, one of
        // 1,000 bytes is held to 500, and one of 4 MB still gets 2. The subjects must not all be
        // empty, as their bytes are the divisor.
        std::size_t bytes = 0;
        for (const std::string &subject : lines->subjects)
            bytes += subject.size();
        // Each thread searches about 2 MB.
        const std::size_t passes = std::clamp<std::size_t>(2000000 / bytes, 2, 500);
        return Cell::Workload{
            lines->pattern, first_of(lines->subjects, 20), [=](const Engine &engine) {
                const auto re = engine.compile(lines->pattern);
                // One pass over the list, the same for warming and for the timed part, so the
                // timed searches meet no subject that is new to the pattern.
                auto list = [&] {
                    for (const std::string &subject : lines->subjects)
                        keep(re->search(subject));
                };
                // The warming: its seconds are dropped, and it runs on as many threads as the
                // timed part.
                ThreadClock::all_threads_seconds(threads, list);
                // Atomic because each thread adds its share; it does so once, after its last pass,
                // so the threads do not contend for it while they search.
                std::atomic<std::uint64_t> allocations{0};
                const double cpu = ThreadClock::all_threads_seconds(threads, [&] {
                    // The count is the thread's own, so both readings must be taken inside the
                    // function that the thread runs. The difference leaves out what was allocated
                    // before, the warming included.
                    const std::uint64_t before = AllocationHooks::made_on_this_thread();
                    for (std::size_t pass = 0; pass < passes; ++pass)
                        list();
                    allocations += AllocationHooks::made_on_this_thread() - before;
                });
                // The searches of all threads together: 8 threads with 20 passes over 100 subjects
                // make 16,000.
                const double searches =
                    double(threads) * double(passes) * double(lines->subjects.size());
                Measures measures{
                    {"a search", Kind::time, cpu / searches},
                    {"allocations a search", Kind::value, double(allocations) / searches}};
                add_state(measures, *re);
                return measures;
            }};
    };
    return {std::move(name), quick, make};
}

Cell warm_lines(int form, std::size_t length, int threads, bool quick)
{
    // Indexed by form, which must therefore be 0, 1 or 2, as cells() passes it.
    static const char *const kinds[] = {"kv", "request", "log"};
    return warm("warm-" + std::string(kinds[form]) + "-" + number(length) + "-x" +
                    std::to_string(threads),
                quick, threads, [=] {
                    // Lines of 200 bytes are cut to 5,000 of them, lines of 16,000 to 62. The
                    // upper bound is the list's own size, so resize only ever shortens it; the
                    // list must hold at least 20 for the bounds to be in order.
                    RegexWorkloads::Lines lines = RegexWorkloads::warm_lines(form, length);
                    // About 1 MB of them.
                    lines.subjects.resize(
                        std::clamp<std::size_t>(1000000 / length, 20, lines.subjects.size()));
                    return lines;
                });
}

// The subjects of mixed_lengths searched three times over by a fresh pattern, served to
// several threads, and to one: the CPU time of all threads.
Cell mixed_threads(int tail, int threads, bool quick)
{
    auto make = [=] {
        const Subjects subjects =
            std::make_shared<const std::vector<std::string>>(RegexWorkloads::mixed_lengths(tail));
        const std::string pattern = RegexWorkloads::tail_pattern(tail);
        return Cell::Workload{
            pattern, first_of(*subjects, 20), [=](const Engine &engine) {
                // Compiles anew on each call, so that the run on one thread gains nothing from
                // caches filled by the run before it.
                auto run = [&](int on, Measures *state) {
                    const auto re = engine.compile(pattern);
                    // The index counts through three rounds of the list and the remainder brings
                    // it back: with 100 subjects, index 250 is subject 50.
                    const double seconds = ThreadClock::shared_list_seconds(
                        on, 3 * subjects->size(), [&](std::size_t i) {
                            keep(re->search((*subjects)[i % subjects->size()]));
                        });
                    // Must be read here, before the pattern goes at the end of the call.
                    if (state)
                        add_state(*state, *re);
                    return seconds;
                };
                Measures measures;
                const double many = run(threads, &measures);
                // Where threads is 1, both runs do the same work, and the ratio below shows how
                // far two equal runs differ.
                const double one = run(1, nullptr);
                // measures already holds the state from the first run; the times are put in front
                // of it.
                measures.insert(measures.begin(),
                                {{"on " + std::to_string(threads) + " threads", Kind::time, many},
                                 {"on 1 thread", Kind::time, one},
                                 {"threads ÷ 1 thread", Kind::value, many / one}});
                return measures;
            }};
    };
    return {"mixed-t" + std::to_string(tail) + "-x" + std::to_string(threads), quick, make};
}

// The mixed_lengths list searched three times over by one thread in one fresh pattern and
// by many in another, then one subject of the list of about 13 KB searched 600 times in
// each, 100 at a time in turn: the CPU time of such a later search after each first phase.
Cell lasting_state(int tail, int threads, bool quick)
{
    auto make = [=] {
        const Subjects subjects =
            std::make_shared<const std::vector<std::string>>(RegexWorkloads::mixed_lengths(tail));
        // A copy of one subject of the list, so neither pattern meets it for the first time in the
        // later phase.
        const auto later =
            std::make_shared<const std::string>(RegexWorkloads::subject_near(*subjects, 13463));
        const std::string pattern = RegexWorkloads::tail_pattern(tail);
        return Cell::Workload{
            pattern, {*later}, [=](const Engine &engine) {
                // Both patterns live through the whole run, so that their later searches can be
                // timed in turn.
                const auto one = engine.compile(pattern);
                const auto many = engine.compile(pattern);
                // The first phase, whose seconds are dropped: the same searches for both patterns,
                // only the number of threads differs.
                for (const auto *re : {one.get(), many.get()})
                    ThreadClock::shared_list_seconds(
                        re == one.get() ? 1 : threads, 3 * subjects->size(), [&](std::size_t i) {
                            keep(re->search((*subjects)[i % subjects->size()]));
                        });
                // Read before the later searches, so that it tells what the phase on many threads
                // left behind.
                Measures state;
                add_state(state, *many);
                double one_after = 0.0, many_after = 0.0;
                auto block = [&](const Pattern &re) {
                    return ThreadClock::seconds_of([&] {
                        for (int i = 0; i < 100; ++i)
                            keep(re.search(*later));
                    });
                };
                // Six blocks of 100 make the 600 by which the sums are divided. Taking turns
                // spreads a change in the machine's speed over both patterns, where 600 in a row
                // for each would charge it to one.
                for (int i = 0; i < 6; ++i) {
                    one_after += block(*one);
                    many_after += block(*many);
                }
                Measures measures{{"later, after 1 thread", Kind::time, one_after / 600},
                                  {"later, after " + std::to_string(threads) + " threads",
                                   Kind::time, many_after / 600},
                                  {"after many ÷ after 1", Kind::value, many_after / one_after}};
                measures.insert(measures.end(), state.begin(), state.end());
                return measures;
            }};
    };
    return {"lasting-t" + std::to_string(tail) + "-x" + std::to_string(threads), quick, make};
}

// Without groups or anchors: a subject matches where an a has 20 more letters after it, which a
// subject of 40 bytes has room for. Shared by bursts() and hot_and_fresh(), whose figures thus
// concern the same pattern.
const char *const hot_pattern = "[ab]*a[ab]{20}";

// Ten cycles of 3,000 fresh subjects of 40 bytes, then 20,000 searches of 50 hot ones, on one
// thread, the caches bounded to 1 MiB: the hot phases' CPU time.
Cell bursts(bool quick)
{
    auto make = [] {
        // The fixed seed gives the same subjects each time. Hot and fresh draw from one generator,
        // so changing the order or the number of the hot ones changes the fresh ones too.
        std::mt19937 random(19);
        const Subjects hot = std::make_shared<const std::vector<std::string>>(
            RegexWorkloads::subjects_of_40(50, random));
        const Subjects fresh = std::make_shared<const std::vector<std::string>>(
            RegexWorkloads::subjects_of_40(30000, random));
        return Cell::Workload{
            hot_pattern, first_of(*hot, 20), [=](const Engine &engine) {
                const auto re = engine.compile(hot_pattern);
                // Set before the first search, so that the bound holds for all of them. An engine
                // that cannot be bounded ignores the call and runs with its caches as they are.
                re->limit_caches(1 << 20);
                std::vector<double> phases;
                double given_up = 0.0;
                for (std::size_t cycle = 0; cycle < 10; ++cycle) {
                    // Untimed. Cycle 9 takes subjects 27,000 to 29,999, the last of the 30,000, so
                    // none is taken twice.
                    for (std::size_t i = 0; i < 3000; ++i)
                        keep(re->search((*fresh)[cycle * 3000 + i]));
                    phases.push_back(ThreadClock::seconds_of([&] {
                        for (std::size_t i = 0; i < 20000; ++i)
                            keep(re->search((*hot)[i % hot->size()]));
                    }));
                    // Adds 1 for a cycle that ends with the caches given up; an engine that does
                    // not tell adds 0.
                    given_up += re->cache_given_up().value_or(false);
                }
                // Starts at the third phase. The first is in no figure, and the second is the
                // yardstick: 0.1 s there and 0.3 s for the dearest later one give a ratio of 3, a
                // sign that the bursts slowed the hot searches.
                const double dearest = *std::max_element(phases.begin() + 2, phases.end());
                Measures measures{{"hot phase 2", Kind::time, phases[1]},
                                  {"dearest of hot phases 3-10", Kind::time, dearest},
                                  {"dearest ÷ phase 2", Kind::value, dearest / phases[1]}};
                // Asked again, so that an engine that does not tell shows no figure instead of a 0
                // that would read as caches kept.
                if (re->cache_given_up())
                    measures.push_back({"phases ending given up", Kind::value, given_up});
                add_state(measures, *re);
                return measures;
            }};
    };
    return {"bursts", quick, make};
}

// 60,000 searches of 40 bytes, a fresh subject after every fresh_after hot ones, served to
// several threads, the caches bounded to 1 MiB; then 5,000 hot ones on one thread.
Cell hot_and_fresh(std::size_t fresh_after, int threads, bool quick)
{
    auto make = [=] {
        const auto list = std::make_shared<const RegexWorkloads::HotAndFresh>(
            RegexWorkloads::hot_and_fresh(fresh_after));
        return Cell::Workload{
            hot_pattern, first_of(list->hot, 20), [=](const Engine &engine) {
                const auto re = engine.compile(hot_pattern);
                re->limit_caches(1 << 20);
                // The threads share the one list and the one pattern, so fresh subjects met by one
                // thread bear on the caches that serve the others.
                const double all = ThreadClock::shared_list_seconds(
                    threads, list->size(), [&](std::size_t i) { keep(re->search((*list)[i])); });
                Measures measures;
                // Read between the two phases: it shows the caches as the mixed searches left
                // them, before the hot ones can change them.
                add_state(measures, *re);
                // The same pattern, not a new one: the figure shows what the mixed phase costs the
                // searches that follow it.
                const double after = ThreadClock::seconds_of([&] {
                    for (std::size_t i = 0; i < 5000; ++i)
                        keep(re->search(list->hot[i % list->hot.size()]));
                });
                measures.insert(measures.begin(), {{"all threads", Kind::time, all},
                                                   {"5,000 hot after", Kind::time, after}});
                return measures;
            }};
    };
    return {"hot-fresh-" + number(fresh_after) + "-x" + std::to_string(threads), quick, make};
}

} // namespace

std::vector<Cell> Matrix::cells()
{
    std::vector<Cell> cells;
    // 24 cells, of which two are quick: tail 13 with seed 4, at either length.
    for (std::size_t length : {20000, 50000})
        for (int tail = 11; tail <= 16; ++tail)
            for (unsigned seed : {4u, 5u})
                cells.push_back(one_subject(length, tail, seed, tail == 13 && seed == 4));
    cells.push_back(alternating_pairs(false));
    for (int tail : {11, 12})
        cells.push_back(mixed_list("rent160", tail, 160, tail == 12));
    for (int tail = 10; tail <= 16; ++tail)
        cells.push_back(mixed_list("fresh-list", tail, 150, tail == 13));
    for (int form = 0; form <= 4; ++form)
        cells.push_back(short_subjects(form, form == 2));
    // 36 cells, of which five are quick: the request lines of 200 bytes on 1, 8 and 32 threads,
    // and the log lines of 4,000 on 1 and 8.
    for (int form = 0; form <= 2; ++form)
        for (std::size_t length : {200, 1000, 4000, 16000})
            for (int threads : {1, 8, 32})
                cells.push_back(warm_lines(form, length, threads,
                                           (form == 1 && length == 200) ||
                                               (form == 2 && length == 4000 && threads < 32)));
    // The generator itself is passed, not its result, so these subjects too are made only when the
    // cell is picked.
    for (int threads : {1, 8})
        cells.push_back(warm("warm-pairs-x" + std::to_string(threads), threads == 1, threads,
                             RegexWorkloads::pairs_of_letters));
    for (int tail : {12, 13})
        for (int threads : {1, 4, 16, 64})
            cells.push_back(mixed_threads(tail, threads, tail == 13 && threads == 16));
    // Eight cells, of which only lasting-t15-x64 is quick.
    for (int tail = 13; tail <= 16; ++tail)
        for (int threads : {16, 64})
            cells.push_back(lasting_state(tail, threads, tail == 15 && threads == 64));
    cells.push_back(bursts(true));
    // The two spacings of the fresh subjects, each on one thread and on 64; only hot-fresh-16-x64
    // is quick.
    for (std::size_t fresh_after : {16, 20})
        for (int threads : {1, 64})
            cells.push_back(
                hot_and_fresh(fresh_after, threads, fresh_after == 16 && threads == 64));
    return cells;
}

} // namespace RegexCompare
