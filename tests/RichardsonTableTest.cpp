// The Richardson table: its first column is the sweep's cells, each column
// removes the next power of h, and the step follows the stencil's symmetry.

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "experiments/RichardsonTable.h"

namespace {
Experiment experiment(const char *function, const char *formula, int derivative,
                      Precision precision)
{
    return {*TestFunction::parse(function), formulaByName(formula, derivative), precision, false};
}
} // namespace

TEST(RichardsonTable, StepFollowsTheStencilsSymmetry)
{
    const struct
    {
        const char *formula;
        int derivative;
        int step;
    } rows[] = {{"forward", 1, 1},     {"backward", 1, 1},    {"central", 1, 2},
                {"five-point", 1, 2},  {"seven-point", 1, 2}, {"complex-step", 1, 2},
                {"three-point", 2, 2}, {"five-point", 2, 2},  {"forward", 2, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.formula);
        EXPECT_EQ(richardsonStep(*formulaByName(row.formula, row.derivative)), row.step);
    }
}

// The first column is the sweep's error at h0 / 2^k, bit for bit, the
// main window's own instance included.
TEST(RichardsonTable, FirstColumnIsTheSweepsCells)
{
    const Experiment rows[] = {experiment("sin", "central", 1, Precision::Binary64),
                               experiment("exp", "forward", 1, Precision::Binary32),
                               experiment("exp(x)*x^2", "complex-step", 1, Precision::Binary128),
                               experiment("sin", "three-point", 2, Precision::X87),
                               experiment("sin", "central", 1, Precision::X87)};
    for (const Experiment &e : rows) {
        SCOPED_TRACE(std::string(e.formula->name) + "/" +
                     std::string(precisionInfo(e.precision).name));
        const RichardsonTable table = richardsonTable(e, 0.7, 0.1, 6);
        ASSERT_EQ(table.rows.size(), 6u);
        for (std::size_t k = 0; k < table.rows.size(); ++k) {
            ASSERT_EQ(table.rows[k].size(), k + 1);
            const PointError cell = pointError(e, 0.7, std::ldexp(0.1, -int(k)));
            EXPECT_EQ(table.widths[k], cell.h);
            EXPECT_EQ(std::bit_cast<unsigned __int128>(table.rows[k][0].error),
                      std::bit_cast<unsigned __int128>(cell.error));
        }
    }
}

// In binary128, far above round-off, column j's error falls by 2^(q_j + s)
// from row to row: h^4 then h^6 for the central difference, h^2 then h^3
// for the forward one. Each extrapolation gains digits.
TEST(RichardsonTable, EachColumnRemovesThePowerItNames)
{
    const struct
    {
        const char *formula;
        std::vector<int> powers;
    } rows[] = {{"central", {2, 4, 6}}, {"forward", {1, 2, 3}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.formula);
        const RichardsonTable table =
            richardsonTable(experiment("exp", row.formula, 1, Precision::Binary128), 1, 0.05, 4);
        ASSERT_TRUE(table.failure.empty());
        EXPECT_EQ(table.powers, row.powers);
        for (std::size_t j = 1; j < 3; ++j) {
            const int next = row.powers[j];
            const double ratio = table.rows[2][j].error / table.rows[3][j].error;
            EXPECT_NEAR(std::log2(ratio), next, 0.3) << "column " << j;
            EXPECT_GT(digitsGained(table, 3, j), 1.0) << "column " << j;
        }
    }
}

TEST(RichardsonTable, TextAndFailures)
{
    const RichardsonTable table =
        richardsonTable(experiment("sin", "central", 1, Precision::Binary64), 1, 0.1, 3);
    const std::string text = richardsonText(table, '\t');
    EXPECT_EQ(text.substr(0, text.find('\n')), "h\tD\tR(h^2)\tR(h^4)");
    // Three rows, each with a cell for every column (empty above the diagonal).
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_NE(text.find("\n0.10000000000000001\t"), std::string::npos) << text;
    EXPECT_NE(richardsonText(table, ',').find("h,D,R(h^2),R(h^4)\n"), std::string::npos);

    const RichardsonTable none =
        richardsonTable(experiment("ln", "central", 1, Precision::Binary64), -1, 0.1, 3);
    EXPECT_FALSE(none.failure.empty());
    EXPECT_TRUE(none.rows.empty());
}
