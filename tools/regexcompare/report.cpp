/*
 * Gathers the figures of one cell over all rounds and turns them into rows of a Markdown table.
 * Each measure has a row holding one list of values per engine, in the order of the rounds, and
 * the printing code reduces these lists to medians, ranges, counts or maxima. The header is asked
 * for once, then add is called for each engine's run and rows once at the end of a cell, which
 * also empties the report for the next.
 */
#include "report.h"

#include <cmath>
#include <cstdio>

#include <algorithm>

namespace RegexCompare {

namespace {

using Kind = Cell::Measure::Kind;

// Takes a copy, because sorting must not disturb the callers' lists, whose order is that of the
// rounds. The list must not be empty. An even count gives the mean of the middle two: 1, 2, 3, 4
// gives 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string printed(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The median with the range, "1.02 (0.97-1.10)"; one figure where every round gave it.
std::string spread(const std::vector<double> &values)
{
    if (values.empty())
        return "n/a";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // The median picks the decimals for all three figures, so that they read alike. The ends are
    // then compared as printed: 1.001 and 1.004 both become "1.00" and no range is shown.
    const char *format = median(values) >= 100 ? "%.0f" : "%.2f";
    const std::string least = printed(format, *low), most = printed(format, *high);
    if (least == most)
        return least;
    return printed(format, median(values)) + " (" + least + "-" + most + ")";
}

// In how many of the rounds a flag was set, "1 of 5".
std::string rounds(const std::vector<double> &flags)
{
    if (flags.empty())
        return "n/a";
    return std::to_string(std::count(flags.begin(), flags.end(), 1.0)) + " of " +
           std::to_string(flags.size());
}

// Seconds in the unit that suits scale, with three figures.
struct Unit {
    double factor;
    const char *name;
};

// The scale is the base engine's median, not each value's own, so that all times in a row share a
// unit and can be compared at sight.
Unit unit_for(double scale)
{
    if (scale < 1e-3)
        return {1e6, "µs"};
    if (scale < 1.0)
        return {1e3, "ms"};
    return {1.0, "s"};
}

std::string in_unit(double seconds, Unit unit)
{
    const double value = seconds * unit.factor;
    // Fewer decimals as the value grows: 0.0123 seconds in milliseconds becomes "12.3 ms".
    const char *format = value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f";
    return printed(format, value) + " " + unit.name;
}

std::string bytes(double value)
{
    if (value >= 1 << 20)
        return printed("%.2f MiB", value / (1 << 20));
    if (value < 1024)
        return printed("%.0f B", value);
    // The shift binds before the comparison, so the decimal is dropped from 10240 bytes on: 1536
    // gives "1.5 KiB", 20480 gives "20 KiB".
    return printed(value >= 10 << 10 ? "%.0f KiB" : "%.1f KiB", value / 1024);
}

} // namespace

Report::Report(std::vector<std::string> engines, std::size_t base)
    : engines_(std::move(engines))
    , base_(base)
{}

std::string Report::header() const
{
    std::string names, rule = "|---|---|";
    for (const std::string &engine : engines_) {
        names += " " + engine + " |";
        rule += "---|";
    }
    for (std::size_t e = 0; e < engines_.size(); ++e)
        if (e != base_) {
            // The base's time is the dividend, so a ratio above 1 means that the other engine was
            // faster.
            names += " " + engines_[base_] + " ÷ " + engines_[e] + " |";
            rule += "---|";
        }
    return "| cell | measure |" + names + "\n" + rule + "\n";
}

// A new row starts with an empty list for every engine, so one that never reports the measure
// shows as "n/a". The reference holds only until the next row is added, as the vector may move its
// elements.
Report::Row &Report::row(const Cell::Measure &measure)
{
    for (Row &row : rows_)
        if (row.measure == measure.name)
            return row;
    rows_.push_back(
        {measure.name, measure.kind, std::vector<std::vector<double>>(engines_.size())});
    return rows_.back();
}

void Report::add(std::size_t engine, const Cell::Measures &measures)
{
    for (const Cell::Measure &measure : measures)
        row(measure).values[engine].push_back(measure.value);
}

const Report::Row *Report::find(const std::string &measure) const
{
    for (const Row &row : rows_)
        if (row.measure == measure)
            return &row;
    return nullptr;
}

std::string Report::time_row(const std::string &cell, const Row &row) const
{
    const std::vector<double> &base = row.values[base_];
    // Without a time from the base there is no scale, and 1.0 selects seconds.
    const Unit unit = unit_for(base.empty() ? 1.0 : median(base));
    std::string text = "| " + cell + " | " + row.measure + " |";
    for (const std::vector<double> &values : row.values)
        text += " " + (values.empty() ? std::string("n/a") : in_unit(median(values), unit)) + " |";
    for (std::size_t e = 0; e < engines_.size(); ++e) {
        if (e == base_)
            continue;
        // Round by round: the rounds ran the engines in turn.
        std::vector<double> ratios;
        // Dividing within a round keeps a slow spell of the machine from weighing on one side
        // only. The lists may differ in length when an exception ended a round early, so only
        // rounds that both engines finished are paired.
        for (std::size_t r = 0; r < std::min(base.size(), row.values[e].size()); ++r)
            ratios.push_back(base[r] / row.values[e][r]);
        text += " " + spread(ratios) + " |";
    }
    return text + "\n";
}

std::string Report::value_row(const std::string &cell, const Row &row) const
{
    std::string text =
        "| " + cell + " | " + row.measure + (row.kind == Kind::flag ? ", rounds" : "") + " |";
    for (const std::vector<double> &values : row.values)
        text += " " + (row.kind == Kind::flag ? rounds(values) : spread(values)) + " |";
    // Ratios are given for times only; these empty cells fill the ratio columns, one fewer than
    // the engines, to keep the row as wide as the header.
    for (std::size_t e = 1; e < engines_.size(); ++e)
        text += " |";
    return text + "\n";
}

// The most working memory kept after any round, and the caches then, as the engine tells them.
std::string Report::memory_row(const std::string &cell) const
{
    const Row *kept = find("kept");
    const Row *caches = find("caches");
    if (!kept && !caches)
        return "";
    auto most = [](const Row *row, std::size_t engine) {
        if (!row || row->values[engine].empty())
            return std::string("n/a");
        const auto &values = row->values[engine];
        return bytes(*std::max_element(values.begin(), values.end()));
    };
    std::string text = "| " + cell + " | kept / caches, most |";
    for (std::size_t e = 0; e < engines_.size(); ++e) {
        // With one figure missing the pair still shows, as "1.5 KiB / n/a"; with both missing it
        // shrinks to a single "n/a".
        const std::string held = most(kept, e) + " / " + most(caches, e);
        text += " " + (held == "n/a / n/a" ? std::string("n/a") : held) + " |";
    }
    for (std::size_t e = 1; e < engines_.size(); ++e)
        text += " |";
    return text + "\n";
}

// Times and other values come in the order in which their measures were first added, while memory
// is held back for one joint row at the end.
std::string Report::rows(const std::string &cell)
{
    std::string text;
    for (const Row &row : rows_) {
        if (row.kind == Kind::time)
            text += time_row(cell, row);
        else if (row.kind != Kind::memory)
            text += value_row(cell, row);
    }
    text += memory_row(cell);
    rows_.clear();
    return text;
}

} // namespace RegexCompare
