// slopewise-batch --order-sweep: its table (a line per stencil, the best
// error and the slope per precision) and the values and options it
// refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "InProcessBatch.h"

namespace {
// The parts of a text between the separators: its lines, a line's cells.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        out.push_back(part);
    return out;
}
} // namespace

// f''' of sin at 1: the stencils from 5 points up, in binary128 and
// binary32; binary128's slopes are the orders 2, 4, ..., binary32 has no
// truncation range past the first.
TEST(OrderSweepBatch, WritesALinePerStencil)
{
    const inprocess::Outcome run =
        inprocess::runArgs({"--sweep-h", "1", "--function", "sin", "--derivative", "3",
                            "--precision", "binary128,binary32", "--order-sweep"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> got = split(run.out, '\n');
    ASSERT_EQ(got.size(), 7u) << run.out;
    EXPECT_EQ(got[0], "points\tbinary128/best_error\tbinary128/slope\tbinary32/best_error\t"
                      "binary32/slope");
    for (std::size_t k = 1; k < got.size(); ++k) {
        SCOPED_TRACE(got[k]);
        const std::vector<std::string> row = split(got[k], '\t');
        ASSERT_EQ(row.size(), 5u);
        const int points = 3 + 2 * int(k);
        EXPECT_EQ(row[0], std::to_string(points));
        EXPECT_GT(std::stod(row[1]), 0);
        EXPECT_NEAR(std::stod(row[2]), points - 3, 0.1);
        EXPECT_GT(std::stod(row[3]), std::stod(row[1]));
        if (k > 1) {
            EXPECT_EQ(row[4], "none");
        }
    }
}

TEST(OrderSweepBatch, RefusesBadValuesAndOptions)
{
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {"derivative 7",
         {"--sweep-h", "1", "--derivative", "7", "--order-sweep"},
         "option '--derivative' needs 1 to 6, not '7'"},
        {"derivative 0",
         {"--sweep-h", "1", "--derivative", "0", "--order-sweep"},
         "option '--derivative' needs 1 to 6, not '0'"},
        {"no x",
         {"--function", "sin", "--order-sweep"},
         "option '--order-sweep' needs '--sweep-h X'"},
        {"a value", {"--sweep-h", "1", "--order-sweep=3"}, "option '--order-sweep' takes no value"},
        {"with --formula",
         {"--sweep-h", "1", "--formula", "central", "--order-sweep"},
         "option '--formula' does not go with '--order-sweep'"},
        {"with --stencil",
         {"--sweep-h", "1", "--stencil", "-1,0,1", "--order-sweep"},
         "option '--stencil' does not go with '--order-sweep'"},
        {"with --best-h-noise",
         {"--sweep-h", "1", "--best-h-noise", "1e-8:1e-4", "--order-sweep"},
         "option '--best-h-noise' does not go with '--order-sweep'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const inprocess::Outcome run = inprocess::runArgs(row.args);
        EXPECT_EQ(run.status, kExitBadOption);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}
