// slopewise-batch --best-h-noise: its table (a line per level, then the
// slopes) and the values and options it refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "InProcessBatch.h"

namespace {
// Splits on '\n' and drops the separators. A final newline adds no empty entry, so the size of the
// result is the number of lines written.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}
} // namespace

// K levels from S_FROM to S_TO, one line each, then the slopes: forward f'
// of sin in binary64 near 1/2.
TEST(NoiseSweepBatch, WritesALinePerLevelAndTheSlopes)
{
    const inprocess::Outcome run =
        inprocess::runArgs({"--sweep-h", "1", "--function", "sin", "--formula", "forward",
                            "--precision", "binary64", "--best-h-noise", "1e-12:1e-4:5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> got = lines(run.out);
    // One header, K = 5 levels and the slopes line make 7. The count is asserted because the
    // checks below index up to got[6].
    ASSERT_EQ(got.size(), 7u) << run.out;
    EXPECT_EQ(got[0], "s\tforward/binary64");
    // rfind with position 0 matches only at the start of the line, so this pins the level's text
    // and leaves the best h after the tab free.
    EXPECT_EQ(got[1].rfind("9.9999999999999998e-13\t", 0), 0u) << got[1];
    EXPECT_EQ(got[5].rfind("0.0001\t", 0), 0u) << got[5];
    ASSERT_EQ(got[6].rfind("slope\t", 0), 0u) << got[6];
    // substr(6) skips the six characters of "slope\t". Truncation error grows as h and noise error
    // as s/h, so they balance at h ~ s^(1/2), hence 0.5.
    EXPECT_NEAR(std::stod(got[6].substr(6)), 0.5, 0.05);
}

TEST(NoiseSweepBatch, RefusesBadValuesAndOptions)
{
    // Valid by itself, so a refusal below comes from the options a row appends.
    const std::vector<std::string> sweep{"--sweep-h", "1", "--function", "sin"};
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {"one value", {"--best-h-noise", "1e-8"},
         "option '--best-h-noise' needs S_FROM:S_TO or S_FROM:S_TO:K, not '1e-8'"},
        {"reversed", {"--best-h-noise", "1e-4:1e-8"},
         "option '--best-h-noise' needs 0 < S_FROM < S_TO, not '1e-4:1e-8'"},
        {"no number", {"--best-h-noise", "x:1e-4"},
         "--best-h-noise: 'x' is not a number (S_FROM)"},
        {"too many levels", {"--best-h-noise", "1e-8:1e-4:62"},
         "option '--best-h-noise' needs K from 2 to 61, not '62'"},
        {"unknown kind", {"--best-h-noise", "1e-8:1e-4", "--noise-kind", "pink"},
         "option '--noise-kind' needs one of normal, uniform, not 'pink'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so that one row's options don't carry over into the next.
        std::vector<std::string> args = sweep;
        args.insert(args.end(), row.args.begin(), row.args.end());
        const inprocess::Outcome run = inprocess::runArgs(args);
        EXPECT_EQ(run.status, kExitBadOption);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // These rows hold whole command lines, since the first must leave out --sweep-h, which the
    // table above puts in front of every row.
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {"no x", {"--function", "sin", "--best-h-noise", "1e-8:1e-4"},
         "option '--best-h-noise' needs '--sweep-h X'"},
        {"a kind alone", {"--sweep-h", "1", "--noise-kind", "normal"},
         "option '--noise-kind' needs '--best-h-noise'"},
        {"with --summary", {"--sweep-h", "1", "--best-h-noise", "1e-8:1e-4", "--summary"},
         "option '--summary' does not go with '--best-h-noise'"},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        const inprocess::Outcome run = inprocess::runArgs(row.args);
        EXPECT_EQ(run.status, kExitBadOption);
        // Unlike the substring search above, this wants the whole error text to be the message,
        // with no newline after it.
        EXPECT_EQ(run.err, row.message);
    }
}
