// slopewise-batch --noise-estimate: the noise at X per precision, and the
// noise columns along x with a line per precision that failed somewhere.

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "InProcessBatch.h"
#include "experiments/NoiseEstimate.h"

namespace {
using inprocess::Outcome;
using inprocess::runArgs;

// Cuts a line at its tabs and keeps empty cells, so n tabs give n + 1 cells: "a\t\tb" becomes "a",
// "", "b". Column positions therefore hold even where a cell is blank.
std::vector<std::string> cellsOf(const std::string &line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        cells.push_back(line.substr(start, tab - start));
    // The rest after the last tab is pushed even when it is empty. A line without a failure ends
    // in a tab and an empty reason, which would otherwise not count as a fifth cell.
    cells.push_back(line.substr(start));
    return cells;
}

// Takes only text closed by a newline: "a\nb\n" gives two lines, and a tail without its newline is
// dropped. The line counts below thus also require the last line to be terminated.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}
} // namespace

// At X: a line per precision with the engine's estimate, its evaluations
// and spacing; "fail" with the reason where none is found.
TEST(NoiseBatch, AtXAPrecisionALine)
{
    // Two formulas are asked for, yet the table below has one line per precision: the formulas do
    // not multiply the lines.
    const Outcome outcome =
        runArgs({"--sweep-h", "1", "--function", "noisy-sin", "--precision", "binary64,binary128",
                 "--formula", "central,forward", "--noise-estimate"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = linesOf(outcome.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "precision\tnoise\tnoise_evaluations\tspacing\treason");
    // In the order given to --precision, because line p + 1 is compared with entry p.
    const Precision precisions[] = {Precision::Binary64, Precision::Binary128};
    for (std::size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(lines[p + 1]);
        // The reference is computed directly at the same x = 1 as the sweep, and the comparisons
        // below are exact. The estimate must therefore repeat itself, and its printed digits must
        // read back as the same double.
        const NoiseEstimate estimate = estimateNoise(
            {*TestFunction::parse("noisy-sin"), formulaByName("central", 1), precisions[p], false},
            1);
        ASSERT_TRUE(estimate.noise);
        const std::vector<std::string> cells = cellsOf(lines[p + 1]);
        ASSERT_EQ(cells.size(), 5u);
        EXPECT_EQ(cells[0], precisionInfo(precisions[p]).name);
        EXPECT_EQ(std::stod(cells[1]), *estimate.noise);
        EXPECT_EQ(cells[2], std::to_string(estimate.evaluations));
        EXPECT_EQ(std::stod(cells[3]), estimate.spacing);
        EXPECT_EQ(cells[4], "");
        // noisy-sin's noise: uniform of amplitude 1E-10.
        EXPECT_NEAR(std::log10(*estimate.noise), std::log10(1E-10 / std::sqrt(3.0)), 0.3);
    }

    // An estimate that fails is a result, not a failed run: the status stays 0 and the reason goes
    // in the last cell.
    const Outcome ln = runArgs(
        {"--sweep-h", "-1", "--function", "ln", "--precision", "binary32", "--noise-estimate"});
    ASSERT_EQ(ln.status, 0) << ln.err;
    EXPECT_EQ(cellsOf(linesOf(ln.out).at(1))[1], "fail");
    EXPECT_EQ(cellsOf(linesOf(ln.out).at(1))[4], noiseVerdictText(NoiseVerdict::FunctionFailed));
}

// Along x: the noise columns after the curves', "fail" where f fails, and
// the failures counted on standard error.
TEST(NoiseBatch, AlongXColumnsAfterTheCurves)
{
    // The 4 is a number of steps, not of points: x is -1, -0.5, 0, 0.5 and 1, so five rows and the
    // header make six lines.
    const Outcome outcome = runArgs({"--along-x", "-1", "1", "4", "--h", "1E-3", "--function", "ln",
                                     "--precision", "binary32,binary64", "--noise-estimate"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = linesOf(outcome.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "x\tcentral/binary32\tcentral/binary64\tnoise/binary32\tnoise_evaluations/"
                        "binary32\tnoise/binary64\tnoise_evaluations/binary64");
    // x = -1, -0.5, 0: ln fails there, and so does its noise.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(cellsOf(lines[std::size_t(row)])[3], "fail") << lines[std::size_t(row)];
    // The row of x = 0.5, the first where ln is defined. Cells 5 and 6 are binary64's noise and
    // evaluations, after x, two curves and binary32's pair.
    const std::vector<std::string> half = cellsOf(lines[4]);
    const NoiseEstimate estimate = estimateNoise(
        {*TestFunction::parse("ln"), formulaByName("central", 1), Precision::Binary64, false}, 0.5);
    ASSERT_TRUE(estimate.noise);
    EXPECT_EQ(std::stod(half[5]), *estimate.noise);
    EXPECT_EQ(half[6], std::to_string(estimate.evaluations));
    EXPECT_NE(outcome.err.find("noise/binary32: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("noise/binary64: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(std::string(noiseVerdictText(NoiseVerdict::FunctionFailed))),
              std::string::npos)
        << outcome.err;
}

TEST(NoiseBatch, Refusals)
{
    const struct
    {
        std::vector<std::string> args;
        const char *message;
    } rows[] = {
        {{"--noise-estimate"}, "options of the experiments need '--sweep-h' or '--along-x'"},
        {{"--sweep-h", "1", "--noise-estimate", "--summary"},
         "option '--summary' does not go with '--noise-estimate'"},
        {{"--along-x", "0", "1", "4", "--selectors", "fixed", "--noise-estimate"},
         "option '--selectors' does not go with '--noise-estimate'"},
        {{"--sweep-h", "1", "--noise-estimate", "--plot", "a.svg"},
         "option '--plot' does not go with '--noise-estimate'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        const Outcome outcome = runArgs(row.args);
        EXPECT_EQ(outcome.status, kExitBadOption);
        // The whole of standard error is compared, so a prefix or a trailing newline in it would
        // fail the row.
        EXPECT_EQ(outcome.err, row.message);
    }
}
