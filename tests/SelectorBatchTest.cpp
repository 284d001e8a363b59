/*
 * Checks that a selector study reads the same wherever it is shown: in the batch command's text,
 * in the results of the study functions called directly, and in the study window's table. Each
 * test runs the command on an argument list, splits the captured output into lines and
 * tab-separated cells, and compares the numbers exactly where they are written in full. The cells
 * are matched by position, so the selectors must be passed in the same order on both sides.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "InProcessBatch.h"
#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "batch/SelectorBatch.h"
#include "experiments/SelectorStudy.h"
#include "views/StudyWindow.h"

// The batch command's --selectors, run in-process from its arguments
// through the option parser and the batch run, its outputs caught in files.
namespace {
using inprocess::contents;
using inprocess::Outcome;
using inprocess::runArgs;

// Empty fields between separators are kept, so a column keeps its index, but nothing is added
// after a final separator: "a\nb\n" gives two lines, "a\t\tb" three cells.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    if (start < text.size())
        parts.push_back(text.substr(start));
    return parts;
}

// A field's number, as written with 17 significant digits.
double read(const std::string &field)
{
    // Seventeen significant digits bring a binary64 value back exactly, which is why callers may
    // compare with EXPECT_EQ. A word such as "fail" or "none" would read as 0, so callers must
    // deal with those cells first.
    return std::strtod(field.c_str(), nullptr);
}

TEST(SelectorBatchOptions, WrongCombinationsAndNames)
{
    const struct
    {
        std::vector<std::string> args;
        const char *says;
    } rows[] = {
        {{"--selectors", "fixed"}, "option '--selectors' needs '--along-x'"},
        {{"--selectors", "fixed", "--along-x", "0", "1", "4", "--h", "0.1"},
         "option '--h' does not go with '--selectors'"},
        {{"--selectors", "fixed,newton", "--along-x", "0.1", "1", "4"},
         "Unknown selector 'newton'"},
        {{"--selectors", "fixed", "--along-x", "0.1", "1", "4", "--precision", "binary32,binary64"},
         "option '--selectors' takes one formula and one precision"},
    };
    // Each case must end with the bad-option status, its message on the error stream and nothing
    // on the output, so a refused run leaves no partial table.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.says);
        const Outcome outcome = runArgs(row.args);
        EXPECT_EQ(outcome.status, kExitBadOption);
        EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

// The table's lines read back to the study's Doubles, "fail" where a
// selector fails (Gill-Murray-Saunders-Wright is not for the central
// difference); --summary gives the summary of the same study.
TEST(SelectorBatchOptions, AlongXAndSummary)
{
    // Ten intervals from 0.1 to 6.2 make eleven points, so the table has 12 lines with its header.
    const std::vector<std::string> base = {"--selectors", "model,gill-murray-saunders-wright",
                                           "--along-x",   "0.1",
                                           "6.2",         "10",
                                           "--precision", "binary64"};
    const Outcome table = runArgs(base);
    ASSERT_EQ(table.status, kExitDone) << table.err;
    const std::vector<std::string> lines = split(table.out, '\n');
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "x\tbest_h\tbest_error\tmodel/h\tmodel/error\tmodel/evaluations\t"
                        "gill-murray-saunders-wright/h\tgill-murray-saunders-wright/error\t"
                        "gill-murray-saunders-wright/evaluations");
    const Experiment e{*TestFunction::parse("sin"), formulaByName("central", 1),
                       Precision::Binary64, false};
    // Same order as in the option's list: outcomes[0] below is the model's, matching cells 3 to 5.
    const StepSelector *chosen[] = {stepSelectorByName("model"),
                                    stepSelectorByName("gill-murray-saunders-wright")};
    const std::vector<SelectorPoint> points = judgeSelectorsAlongX(e, 0.1, 6.2, 10, chosen);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const std::vector<std::string> cells = split(lines[i + 1], '\t');
        // Three cells for x and the best h, then three for each of the two selectors: 3 + 2 × 3 =
        // 9.
        ASSERT_EQ(cells.size(), 9u);
        EXPECT_EQ(read(cells[0]), points[i].x);
        EXPECT_EQ(read(cells[1]), points[i].bestH);
        EXPECT_EQ(read(cells[2]), points[i].bestError);
        EXPECT_EQ(read(cells[3]), points[i].outcomes[0].choice.h);
        EXPECT_EQ(read(cells[4]), points[i].outcomes[0].error);
        EXPECT_EQ(cells[5], "0");
        EXPECT_EQ(cells[6] + cells[7] + cells[8], "failfail0");
    }

    std::vector<std::string> summaryArgs = base;
    summaryArgs.push_back("--summary");
    const Outcome summary = runArgs(summaryArgs);
    ASSERT_EQ(summary.status, kExitDone) << summary.err;
    EXPECT_EQ(summary.out, selectorSummaryText(summarizeSelectors(points, chosen)));
    // All eleven points fail for this selector, so neither ratio exists and the mean number of
    // evaluations is 0.
    EXPECT_NE(summary.out.find("gill-murray-saunders-wright\tnone\tnone\t11\t0\n"),
              std::string::npos)
        << summary.out;
}

// The error study's selector table shows the batch summary's figures for
// the same case: sin x on [0.1, 6.2], central in binary64, every selector.
// Its numbers are the summary's to the last bit, its texts those numbers
// rounded, its failures the same counts.
TEST(SelectorBatchOptions, TheStudyWindowsTableIsTheSummary)
{
    StudyWindow window(1, 1E-3, 0.1, 6.2, '.');
    window.secondDerivative->setChecked(false);
    for (int row = 0; row < window.precisionList->count(); ++row) {
        QListWidgetItem *item = window.precisionList->item(row);
        // The blank after the name makes the whole word match, not just the start of a longer one.
        item->setCheckState(item->text().startsWith(QStringLiteral("binary64 ")) ? Qt::Checked
                                                                                 : Qt::Unchecked);
    }
    // Twelve intervals give 13 points, the total in the failures column's "of 13" below.
    window.selectorIntervalsField->setText(QStringLiteral("12"));
    window.recompute();
    // The rest holds only if the window is left with this single curve, the case the batch run is
    // given.
    ASSERT_EQ(window.curves().chosen.names, std::vector<std::string>{"f\u2032 central, binary64"});

    std::string list;
    // Joined in the order of stepSelectors(), so line r + 1 of the batch output, row r of the
    // table and shown[r] speak of the same selector.
    for (const StepSelector &selector : stepSelectors())
        list.append(list.empty() ? "" : ",").append(selector.name);
    const Outcome batch =
        runArgs({"--function", "sin", "--formula", "central", "--precision", "binary64",
                 "--selectors", list, "--along-x", "0.1", "6.2", "12", "--summary"});
    ASSERT_EQ(batch.status, kExitDone) << batch.err;
    const std::vector<std::string> lines = split(batch.out, '\n');
    const std::vector<SelectorSummary> &shown = window.selectorCurves().summary;
    QTableWidget *table = window.selectorTable;
    ASSERT_EQ(lines.size(), stepSelectors().size() + 1);
    ASSERT_EQ(shown.size(), stepSelectors().size());
    ASSERT_EQ(table->rowCount(), int(shown.size()));
    const auto cell = [&](int row, int column) {
        return table->item(row, column)->text().toStdString();
    };
    for (std::size_t r = 0; r < shown.size(); ++r) {
        SCOPED_TRACE(lines[r + 1]);
        const std::vector<std::string> cells = split(lines[r + 1], '\t');
        ASSERT_EQ(cells.size(), 5u);
        EXPECT_EQ(cells[0], shown[r].selector->name);
        // Only the start has to match, as the cell may carry more text after the caption.
        EXPECT_EQ(cell(int(r), 0).rfind(shown[r].selector->caption, 0), 0u);
        // The batch writes "none" for a ratio without a successful point,
        // the table a dash.
        const auto ratio = [](const std::string &field) {
            // NaN stands for "none"; as NaN never equals itself, the check below compares
            // std::isnan on both sides instead of the values.
            return field == "none" ? std::nan("") : read(field);
        };
        const double median = ratio(cells[1]), ratio90 = ratio(cells[2]);
        EXPECT_EQ(std::isnan(median), std::isnan(shown[r].medianRatio));
        if (std::isnan(median)) {
            EXPECT_EQ(cell(int(r), 1), "\u2013");
            EXPECT_EQ(cell(int(r), 2), "\u2013");
        } else {
            EXPECT_EQ(median, shown[r].medianRatio);
            EXPECT_EQ(ratio90, shown[r].ratio90);
            // Three significant digits, as every number the study shows.
            EXPECT_NEAR(std::stod(cell(int(r), 1)), median, 5E-3 * median);
            // Rounding to three significant digits moves a number by at most half a unit of the
            // third, at worst 0.005 in 1.00, so a relative 5E-3 covers every size.
            EXPECT_NEAR(std::stod(cell(int(r), 2)), ratio90, 5E-3 * ratio90);
        }
        // The table names the most common reason of the failures.
        EXPECT_EQ(cell(int(r), 3),
                  cells[3] + " of 13" + (cells[3] == "0" ? "" : ": " + shown[r].commonFailure));
        // A reason is given exactly when some point failed.
        EXPECT_EQ(shown[r].commonFailure.empty(), cells[3] == "0");
        EXPECT_EQ(read(cells[4]), shown[r].meanEvaluations);
        // For a mean of 0 the tolerance is 0 too, so the table has to show exactly 0.
        EXPECT_NEAR(std::stod(cell(int(r), 4)), read(cells[4]), 5E-3 * read(cells[4]));
    }
}

} // namespace
