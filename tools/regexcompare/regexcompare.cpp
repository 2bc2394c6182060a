// Compares regex engines built into this one program, cell by cell of a matrix of
// workloads, the engines taking turns round after round; see the README's Benchmarks.

#include "engine.h"
#include "matrix.h"
#include "report.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fnmatch.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace RegexCompare;

const char *const usage =
    "usage: regexcompare-driver [--quick | --full] [--cells=PATTERN,...] [--rounds=N]\n"
    "                           [--base=ENGINE] [--list]\n"
    "  --quick      the quick selection of cells, 3 rounds (the default)\n"
    "  --full       every cell, 5 rounds\n"
    "  --cells=...  the cells whose names match one of the patterns (a glob, or a part of the\n"
    "               name), in either mode\n"
    "  --rounds=N   rounds of every engine in turn\n"
    "  --base=NAME  the engine whose times are divided by the others' (the first)\n"
    "  --list       the cells' names, those of the quick selection marked, and the engines\n";

// The defaults stand for "not given": rounds of 0 is replaced at the end of options_of, an empty
// base means the first engine, and empty cells leave the choice to the quick or full mode.
struct Options {
    bool full = false;
    bool list = false;
    int rounds = 0;
    std::string base;
    std::vector<std::string> cells;
};

// Exits with status 2, so that a script can tell a bad command line from the status 1 that main
// returns when a run has notes. Being noreturn, it lets callers go on as if the checked condition
// held.
[[noreturn]] void refuse(const std::string &why)
{
    std::cerr << "regexcompare: " << why << "\n" << usage;
    std::exit(2);
}

// Empty parts are dropped, since an empty pattern would be found in every cell name: "a,,b" gives
// "a" and "b". A text of commas alone gives an empty list, which picked takes as no patterns at
// all.
std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

Options options_of(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Gives the text after "name=", or an empty string both for another argument and for one
        // with nothing after the sign. So "--rounds=" passes every branch below and is refused as
        // unknown.
        auto value = [&](const std::string &name) {
            return arg.rfind(name + "=", 0) == 0 ? arg.substr(name.size() + 1) : std::string();
        };
        if (arg == "--quick")
            options.full = false;
        else if (arg == "--full")
            options.full = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (!value("--cells").empty())
            options.cells = split(value("--cells"));
        else if (!value("--base").empty())
            options.base = value("--base");
        else if (!value("--rounds").empty()) {
            const std::string rounds = value("--rounds");
            char *end = nullptr;
            const long number = std::strtol(rounds.c_str(), &end, 10);
            // The end pointer stops at the first character that is no part of the number, so "5x"
            // is refused. A number too large for long comes back as the largest long and fails the
            // range check, which also keeps the conversion to int exact.
            if (*end || number < 1 || number > 1000)
                refuse("--rounds takes a number from 1 to 1000");
            options.rounds = int(number);
        } else
            refuse("unknown argument \"" + arg + "\"");
    }
    // Settled after the loop so that the order of the arguments does not matter: "--rounds=7
    // --full" and "--full --rounds=7" both run 7 rounds.
    if (options.rounds == 0)
        options.rounds = options.full ? 5 : 3;
    return options;
}

// Patterns replace the mode's selection instead of narrowing it, so a cell outside the quick
// selection can be named without --full. A glob has to match the whole name, while a plain text
// may stand anywhere in it.
bool picked(const Cell &cell, const Options &options)
{
    if (options.cells.empty())
        return options.full || cell.quick;
    for (const std::string &pattern : options.cells)
        if (fnmatch(pattern.c_str(), cell.name.c_str(), 0) == 0 ||
            cell.name.find(pattern) != std::string::npos)
            return true;
    return false;
}

// The averages over one and five minutes. Where the file cannot be read both stay empty and the
// run goes on, as the figures are only printed.
std::string load_average()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " " + five;
}

// The groups' texts that two engines must agree on: every group's, or the whole match's
// where one of them reports groups in repetitions otherwise.
std::vector<std::string> compared(const std::vector<std::string> &groups, bool whole)
{
    // An empty list has no front and is returned as it is, so it still differs from a list that
    // holds a match.
    if (whole && !groups.empty())
        return {groups.front()};
    return groups;
}

// Where an engine finds other groups than the base engine on the cell's checked subjects.
std::vector<std::string> disagreements(const Cell &cell, const Cell::Workload &workload,
                                       const std::vector<const Engine *> &engines, std::size_t base)
{
    std::vector<std::string> found;
    const auto reference = engines[base]->compile(workload.pattern);
    for (std::size_t e = 0; e < engines.size(); ++e) {
        if (e == base)
            continue;
        // Two engines that answer alike are compared group by group, even if both report the last
        // iteration. Only a differing answer reduces the check to the whole match.
        const bool whole =
            engines[e]->groups_of_last_iteration() != engines[base]->groups_of_last_iteration();
        const auto re = engines[e]->compile(workload.pattern);
        for (std::size_t i = 0; i < workload.checked.size(); ++i) {
            const std::string &subject = workload.checked[i];
            if (compared(re->groups(subject), whole) !=
                compared(reference->groups(subject), whole)) {
                found.push_back(cell.name + ": " + engines[e]->name() +
                                " finds another match than " + engines[base]->name() +
                                " in subject " + std::to_string(i));
                // One note for each engine and cell is enough; the remaining subjects are skipped,
                // but the next engine is still checked.
                break;
            }
        }
    }
    return found;
}

// The name must be exact. Without a match, an empty name falls back to index 0 and any other ends
// the program before a cell is run.
std::size_t base_of(const std::vector<const Engine *> &engines, const std::string &name)
{
    for (std::size_t e = 0; e < engines.size(); ++e)
        if (engines[e]->name() == name)
            return e;
    if (!name.empty())
        refuse("no engine \"" + name + "\"");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = options_of(argc, argv);
    const std::vector<const Engine *> &engines = Engine::all();
    std::vector<std::string> names;
    for (const Engine *engine : engines)
        names.push_back(engine->name());
    const std::vector<Cell> cells = Matrix::cells();
    // Listing comes before the base and the cells are checked, so it works even with a --base or
    // --cells that a run would refuse.
    if (options.list) {
        for (const Cell &cell : cells)
            std::cout << cell.name << (cell.quick ? "  (quick)" : "") << "\n";
        std::cout << "engines:";
        for (const std::string &name : names)
            std::cout << " " << name;
        std::cout << "\n";
        return 0;
    }
    const std::size_t base = base_of(engines, options.base);
    std::vector<const Cell *> chosen;
    for (const Cell &cell : cells)
        if (picked(cell, options))
            chosen.push_back(&cell);
    if (chosen.empty())
        refuse("no cell matches");

    Report report(names, base);
    std::string table = report.header();
    std::vector<std::string> notes;
    const std::string load_before = load_average();
    for (const Cell *cell : chosen) {
        // Progress goes to the error stream, which leaves standard output to the results alone.
        std::cerr << cell->name << ":" << std::flush;
        try {
            const Cell::Workload workload = cell->make();
            // A disagreement is noted but does not stop the timing of the cell.
            for (const std::string &note : disagreements(*cell, workload, engines, base))
                notes.push_back(note);
            for (int round = 0; round < options.rounds; ++round) {
                std::cerr << " " << round + 1 << std::flush;
                // Each round starts with another engine, so that none always runs first.
                for (std::size_t turn = 0; turn < engines.size(); ++turn) {
                    // With three engines, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
                    const std::size_t e = (turn + std::size_t(round)) % engines.size();
                    report.add(e, workload.run(*engines[e]));
                }
            }
        } catch (const std::exception &error) {
            // A failing cell costs only its own remaining rounds: the error becomes a note and the
            // next cell follows. What earlier turns added stays in the report.
            notes.push_back(cell->name + ": " + error.what());
        }
        std::cerr << "\n";
        // Stands after the try block so that a failed cell is also taken out of the report;
        // otherwise its figures would be counted with those of the next cell.
        table += report.rows(cell->name);
    }
    std::cout << "Rounds: " << options.rounds << "; engines in turn, CPU time of the threads "
              << "that searched; load average " << load_before << " before, " << load_average()
              << " after.\n\n"
              << table;
    for (const std::string &note : notes)
        std::cout << "\n" << note;
    std::cout << (notes.empty() ? "" : "\n");
    // Any note, whether a disagreement or an exception, makes the status 1, though the table is
    // printed in full.
    return notes.empty() ? 0 : 1;
}
