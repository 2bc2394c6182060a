#ifndef QOR_TOOLS_REGEXCOMPARE_REPORT_H_
#define QOR_TOOLS_REGEXCOMPARE_REPORT_H_

#include "cell.h"

#include <cstddef>
#include <string>
#include <vector>

namespace RegexCompare {

// The figures of the engines' rounds, as rows of one markdown table: each engine's median,
// and the base engine's time as a multiple of each other's, round by round, with the median
// and the range over the rounds.
class Report {
public:
    Report(std::vector<std::string> engines, std::size_t base);

    std::string header() const;
    // What one engine measured in one round of the cell whose rows come next.
    void add(std::size_t engine, const Cell::Measures &measures);
    // The rows of the cell's rounds added since the last rows.
    std::string rows(const std::string &cell);

private:
    struct Row {
        std::string measure;
        Cell::Measure::Kind kind;
        // By engine, by round.
        std::vector<std::vector<double>> values;
    };

    Row &row(const Cell::Measure &measure);
    std::string time_row(const std::string &cell, const Row &row) const;
    std::string value_row(const std::string &cell, const Row &row) const;
    std::string memory_row(const std::string &cell) const;
    const Row *find(const std::string &measure) const;

    std::vector<std::string> engines_;
    std::size_t base_;
    std::vector<Row> rows_;
};

} // namespace RegexCompare

#endif
