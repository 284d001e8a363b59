/*
 * Turns the tables of functions, formulas, precisions and step selectors into comma-separated
 * lists of names, and breaks long text into indented lines. One helper walks a table row by row,
 * and each list passes it a small function that picks the row's name or skips the row. The default
 * formula depends on the derivative, so its lookup feeds the marking in the formula lists.
 */
#include "batch/TableNames.h"

#include <iterator>

#include "experiments/Formula.h"
#include "experiments/Precision.h"
#include "experiments/TestFunction.h"

namespace {
template <typename Rows, typename Take>
std::string listOf(const Rows &rows, std::string_view chosen, Take take)
{
    std::string names;
    for (const auto &row : rows) {
        // An empty optional drops the row before the separator is added, so skipped rows leave no
        // stray commas.
        const std::optional<std::string_view> name = take(row);
        if (!name)
            continue;
        if (!names.empty())
            names += ", ";
        names += *name;
        if (*name == chosen)
            names += " (default)";
    }
    return names;
}
} // namespace

std::string_view defaultFormula(int derivative)
{
    // Each order's central row, the three-point one for f''.
    constexpr std::string_view kDefaults[] = {"central",  "three-point", "central3",
                                              "central4", "central5",    "central6"};
    static_assert(std::size(kDefaults) == kMaxDerivative, "a default for every derivative");
    // The derivative counts from 1 and must not exceed kMaxDerivative: 2 reads index 1,
    // "three-point".
    return kDefaults[std::size_t(derivative) - 1];
}

std::string functionNames(bool markDefault)
{
    return listOf(functions(), markDefault ? kDefaultFunction : std::string_view(),
                  [](const FunctionRow &row) { return std::optional(row.name); });
}

std::string formulaNames(int derivative, bool markDefault)
{
    return listOf(formulas(), markDefault ? defaultFormula(derivative) : std::string_view(),
                  [derivative](const Formula &row) {
                      return row.derivative == derivative ? std::optional(row.name) : std::nullopt;
                  });
}

std::string derivativeFormulaNames()
{
    std::string text;
    for (int d = 1; d <= kMaxDerivative; ++d)
        text += (d == 1 ? "for " : "; for ") + std::string(derivativeNames(d).plain) + " " +
                formulaNames(d, true);
    return text;
}

std::string precisionNames(bool markDefault)
{
    return listOf(precisions(), markDefault ? kDefaultPrecision : std::string_view(),
                  [](const PrecisionInfo &row) { return std::optional(row.name); });
}

std::string selectorNames()
{
    return listOf(stepSelectors(), {},
                  [](const StepSelector &row) { return std::optional(row.name); });
}

std::string wrapped(std::string_view prefix, std::string_view text, std::size_t width)
{
    std::string out;
    std::string line(prefix);
    bool empty = true; // no word on the line yet
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
        if (word.empty())
            continue;
        // The 1 is the blank before the word: at width 10 the line "--a one" of 7 characters
        // cannot take "two", as 7 + 1 + 3 = 11. Testing for an empty line first keeps an overlong
        // word beside the prefix instead of putting out a line without words.
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.assign(prefix.size(), ' ');
            empty = true;
        }
        if (!empty)
            line += ' ';
        line += word;
        empty = false;
    }
    return out + line + '\n';
}
