#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "experiments/Formula.h"
#include "experiments/Precision.h"
#include "experiments/SelectorStudy.h"
#include "experiments/StepSelectors.h"

namespace {
std::string rowName(const FormulaRow &row)
{
    return std::string(row.name) + " for f^(" + std::to_string(row.derivative) + ")";
}

std::tuple<int, int, int> key(Rgb colour)
{
    return {colour.red, colour.green, colour.blue};
}
} // namespace

// Every row of the formula table is what it states: its quotient computes
// f^(d) itself (not a multiple), to the order it states, with the
// truncation constant it states.
TEST(TableRows, EveryFormulaRowIsWhatItStates)
{
    ASSERT_EQ(formulaRows().size(), formulas().size());
    for (const FormulaRow &row : formulaRows()) {
        SCOPED_TRACE(rowName(row));
        EXPECT_EQ(formulaRowFault(row), "");
    }
}

// Rows that state something their quotient does not compute are caught,
// each with what the stencil really is.
TEST(TableRows, WrongFormulaRowsAreCaught)
{
    const FormulaRow rows[] = {
        // Twice the central difference: 2 f'.
        {"twice-central", "", 1, 2, "(f(1) - f(-1)) / h", 1.0 / 6},
        // (-11 f(0) + 18 f(1) - 9 f(2) + 2 f(3)) / 6h is of order 3 with
        // C = 1/4; stated as order 4 its constant would come out as 0.3.
        {"four-point", "", 1, 4, "(((2*f(3) - 9*f(2)) + 18*f(1)) - 11*f(0)) / (6*h)", 0.3},
        // The central difference is of order 2, not 1 or 3.
        {"central-low", "", 1, 1, "(f(1) - f(-1)) / (2*h)", 0},
        {"central-high", "", 1, 3, "(f(1) - f(-1)) / (2*h)", 1.0 / 6},
        // The right order with the wrong constant.
        {"central-constant", "", 1, 2, "(f(1) - f(-1)) / (2*h)", 1.0 / 3},
        // A sum: no derivative at all.
        {"sum", "", 1, 1, "(f(1) + f(0)) / h", 1.0 / 2},
        // f'' over 2h^2: half of f''.
        {"half-second", "", 2, 2, "(f(-1) + (f(1) - 2*f(0))) / (2*(h*h))", 1.0 / 24},
        // Not a quotient at all.
        {"unread", "", 1, 1, "(f(1) - f(0) / h", 1.0 / 2},
    };
    const std::string faults[] = {
        "computes 2 f^(1)",
        "order 3, not 4",
        "order 2, not 1",
        "order 2, not 3",
        "truncation constant 1/6, not 0.33333333333333331",
        "no multiple of f^(1): moment 0 is 2",
        "computes 1/2 f^(2)",
        "formula quotient '(f(1) - f(0) / h': ')' expected at position 17",
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(formulaRowFault(rows[i]), faults[i]);
    }
}

// Rows beyond the table are checked alike: the four-point one-sided
// formula with its real order and constant, the nine-point central one
// whose weights (1/280, 4/105...) are no multiples of 1/60.
TEST(TableRows, RightRowsBeyondTheTablePass)
{
    const FormulaRow rows[] = {
        {"four-point", "", 1, 3, "(((2*f(3) - 9*f(2)) + 18*f(1)) - 11*f(0)) / (6*h)", 1.0 / 4},
        {"nine-point", "", 1, 8,
         "(((3*(f(-4) - f(4)) + 32*(f(3) - f(-3))) + 168*(f(-2) - f(2))) + 672*(f(1) - f(-1))) / "
         "(840*h)",
         1.0 / 630},
        {"wide-central", "", 1, 2, "(f(2) - f(-2)) / (4*h)", 2.0 / 3},
    };
    for (const FormulaRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formulaRowFault(row), "");
    }
}

// The step selectors difference with the exact weights: on the nine-point
// formula, whose weights 1/280 and 4/105 are no whole multiples of 1/60,
// the h that Stepleman-Winarsky picks for exp (where the differences stop
// converging) gives an error near the best that a sweep over h finds.
TEST(TableRows, SelectorsDifferenceWithTheExactWeights)
{
    const Formula ninePoint = compileFormula(
        {"nine-point", "", 1, 8,
         "(((3*(f(-4) - f(4)) + 32*(f(3) - f(-3))) + 168*(f(-2) - f(2))) + 672*(f(1) - f(-1))) / "
         "(840*h)",
         1.0 / 630},
        FormulaId::Forward);
    ASSERT_EQ(ninePoint.stencil.size(), 8u);
    EXPECT_EQ(ninePoint.stencil.front().exactWeight, Rational(1, 280));
    const Experiment experiment{*TestFunction::parse("exp"), &ninePoint, Precision::Binary64,
                                false};
    const StepSelector *selectors[] = {stepSelectorByName("stepleman-winarsky")};
    for (const double x : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(x);
        const SelectorPoint point = judgeSelectors(experiment, x, selectors, selectorSweepWidths());
        ASSERT_FALSE(point.bestFailed);
        for (std::size_t s = 0; s < std::size(selectors); ++s) {
            SCOPED_TRACE(selectors[s]->name);
            ASSERT_FALSE(point.outcomes[s].failed) << point.outcomes[s].choice.failure;
            EXPECT_LT(point.outcomes[s].ratio, 30);
        }
    }
}

// The looks come from the rows and tell the rows apart: each precision has
// its own dash and its own colour (at least 3:1 against white), each formula
// of one derivative its own colour, each selector its own colour, none of
// them black or the dark grey of the best h. Every colour's kept shade
// stays at 3:1 against white, for a projector, and differs from the colour.
TEST(TableRows, LooksTellTheRowsApart)
{
    std::set<std::array<std::uint8_t, 6>> dashes;
    std::set<std::tuple<int, int, int>> precisionColours{key(kBlack), key(Rgb{40, 40, 40})};
    for (const PrecisionInfo &row : precisions()) {
        EXPECT_TRUE(dashes.insert(row.dash.lengths).second) << row.name;
        EXPECT_TRUE(precisionColours.insert(key(row.colour)).second) << row.name;
        EXPECT_GE(contrastOnWhite(row.colour), 3) << row.name;
    }
    std::vector<Rgb> all;
    for (const PrecisionInfo &row : precisions())
        all.push_back(row.colour);
    for (const Formula &formula : formulas())
        all.push_back(formula.colour);
    for (const StepSelector &selector : stepSelectors())
        all.push_back(selector.colour);
    for (const Rgb colour : all) {
        SCOPED_TRACE(std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
                     std::to_string(colour.blue));
        EXPECT_GE(contrastOnWhite(keptColour(colour)), 3);
        EXPECT_LT(contrastOnWhite(keptColour(colour)), 3.6);
    }
    EXPECT_NEAR(contrastOnWhite(kBlack), 21, 1E-9);
    EXPECT_NEAR(contrastOnWhite(Rgb{255, 255, 255}), 1, 1E-9);
    for (const int derivative : {1, 2}) {
        std::set<std::tuple<int, int, int>> colours;
        for (const Formula &formula : formulas())
            if (formula.derivative == derivative) {
                EXPECT_TRUE(colours.insert(key(formula.colour)).second) << formula.name;
            }
    }
    std::set<std::tuple<int, int, int>> colours{key(kBlack), key(Rgb{40, 40, 40})};
    for (const StepSelector &selector : stepSelectors())
        EXPECT_TRUE(colours.insert(key(selector.colour)).second) << selector.name;
}

// x and h as each precision stores them, the one rounding that the
// experiments and the selectors share.
TEST(TableRows, StoredInEachPrecision)
{
    const struct
    {
        Precision precision;
        double value, stored;
    } rows[] = {
        {Precision::Binary16, 0.1, 0x1.998p-4}, // 11 bits
        {Precision::Binary16, 1E-6, 0x1.1p-20}, // subnormal: a multiple of 2^-24
        {Precision::Binary16, 1E5, INFINITY},   // beyond 65504
        {Precision::Binary32, 0.1, 0x1.99999ap-4},
        {Precision::Binary64, 0.1, 0.1},
        {Precision::X87, 0.1, 0.1},
        {Precision::Extended, 0.1, 0.1},
        {Precision::Binary128, 0.1, 0.1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(precisionInfo(row.precision).name) + " " +
                     std::to_string(row.value));
        EXPECT_EQ(storedIn(row.precision, row.value), row.stored);
    }
}
