#ifndef QOR_TOOLS_REGEXCOMPARE_CELL_H_
#define QOR_TOOLS_REGEXCOMPARE_CELL_H_

#include "engine.h"

#include <functional>
#include <string>
#include <vector>

namespace RegexCompare {

// One workload of the matrix, which every engine runs in turn, round after round.
struct Cell {
    // A figure of one run by one engine.
    struct Measure {
        enum class Kind {
            time,   // CPU seconds, compared between the engines
            value,  // a figure of the engine alone: a multiple of its own times, a count
            memory, // bytes the engine holds after the run
            flag,   // 1 where a run ended in a state, else 0: counted over the rounds
        };
        std::string name;
        Kind kind;
        double value;
    };
    using Measures = std::vector<Measure>;

    // The workload made: the subjects whose groups the engines must agree on, and the run.
    struct Workload {
        std::string pattern;
        std::vector<std::string> checked;
        std::function<Measures(const Engine &)> run;
    };

    std::string name;
    // In the quick selection.
    bool quick;
    // Makes the subjects, once, when the cell is picked.
    std::function<Workload()> make;
};

} // namespace RegexCompare

#endif
