// slopewise-batch --stencil: typed stencils' curves beside the formulas'
// in sweeps over h and along x, and a stencil that cannot give the
// derivative refused with its reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "InProcessBatch.h"

namespace {
using inprocess::Outcome;
using inprocess::runArgs;
using ::testing::HasSubstr;

// The output's lines split at tabs; comment lines ("# ...") left out.
std::vector<std::vector<std::string>> table(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Skipping empty lines keeps rows without cells out of the result, so the first row kept
        // is the column header.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        // A tab at the very end of a line adds no empty cell here, so a row whose last field is
        // blank comes out one cell short and fails the caller's size check.
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Finds a column by its exact header text. A missing name records a failure but does not stop the
// test: the caller goes on with index 0, so later cell mismatches may only follow from that first
// one.
std::size_t column(const std::vector<std::string> &header, const std::string &name)
{
    for (std::size_t c = 0; c < header.size(); ++c)
        if (header[c] == name)
            return c;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// The typed stencil -1,0,1 is the central row's quotient: its column is the
// central column, cell for cell; the five-point stencil's has its own.
TEST(StencilBatch, ColumnsBesideTheFormulas)
{
    const std::vector<std::vector<std::string>> studies[] = {
        {{"--sweep-h", "1", "--h-points", "40"}},
        {{"--along-x", "0.5", "2", "8", "--h", "1e-3"}},
    };
    for (const auto &study : studies) {
        std::vector<std::string> args = study.front();
        SCOPED_TRACE(args.front());
        // Both ways of giving the option are used, and a value that begins with a minus sign must
        // still be read as a value. The second stencil is typed in descending order, yet its
        // header below lists the offsets ascending.
        for (const char *more : {"--formula", "central", "--precision", "binary32,binary64",
                                 "--stencil", "-1,0,1", "--stencil=2,1,0,-1,-2"})
            args.push_back(more);
        const Outcome outcome = runArgs(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const auto rows = table(outcome.out);
        // The header and at least two data rows; stopping here also keeps front() from being
        // called on an empty table.
        ASSERT_GT(rows.size(), 2u);
        const std::vector<std::string> &header = rows.front();
        // Three formulas in two precisions make six columns, and the sweep's own variable is the
        // seventh.
        EXPECT_EQ(header.size(), 7u);
        for (const char *precision : {"binary32", "binary64"}) {
            const std::size_t central = column(header, std::string("central/") + precision);
            const std::size_t typed = column(header, std::string("stencil(-1,0,1)/") + precision);
            const std::size_t five =
                column(header, std::string("stencil(-2,-1,0,1,2)/") + precision);
            // Single rows may agree by chance, so one differing cell is enough to show that the
            // five-point column is not a copy of the central one.
            int differ = 0;
            for (std::size_t r = 1; r < rows.size(); ++r) {
                ASSERT_EQ(rows[r].size(), header.size());
                // Cells are compared as text, with no tolerance.
                EXPECT_EQ(rows[r][typed], rows[r][central]) << r;
                differ += rows[r][five] != rows[r][central];
            }
            EXPECT_GT(differ, 0);
        }
    }
}

TEST(StencilBatch, Refusals)
{
    const struct
    {
        std::vector<std::string> args;
        // Only a part of the error output, matched as a substring, so text around it may change.
        const char *message;
    } rows[] = {
        {{"--sweep-h", "1", "--derivative", "2", "--stencil", "0,1"},
         "option '--stencil' '0,1': 2 points cannot give f^(2): it needs 3"},
        {{"--sweep-h", "1", "--stencil", "0,x"},
         "option '--stencil' '0,x': offset 'x' does not read as a number"},
        {{"--along-x", "0", "1", "4", "--h", "0.1", "--stencil", "0,1,1"},
         "option '--stencil' '0,1,1': offset 1 is repeated"},
        {{"--sweep-h", "1", "--stencil", "-3/2,-1/2,1/2,3/2"},
         "the point x - 3/2*h is not formed: half steps are +-1/2 only"},
        {{"--stencil", "-1,0,1"}, "options of the experiments need '--sweep-h' or '--along-x'"},
        {{"--sweep-h", "1", "--stencil", ""}, "option '--stencil' needs a value"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        const Outcome outcome = runArgs(row.args);
        EXPECT_EQ(outcome.status, kExitBadOption);
        EXPECT_THAT(outcome.err, HasSubstr(row.message));
        // A refusal must come before any of the table is written.
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    }
}
} // namespace
