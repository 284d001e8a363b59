#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiments/Experiment.h"

// The exact reference costs what the function needs: a literal that the
// precision cannot hold fails every point before any reference is computed,
// and a trigonometric argument too large to reduce within milliseconds is
// refused with its reason. (Their times are measured in
// bench/bench_reference_bounds.cpp.)

namespace {
Experiment central(const char *function, Precision precision)
{
    const Expected<TestFunction, ParseError> parsed = TestFunction::parse(function);
    EXPECT_TRUE(parsed) << function;
    return {*parsed, formulaByName("central", 1), precision, false};
}

const std::vector<Precision> kAll = {Precision::Binary16, Precision::Binary32,
                                     Precision::Binary64, Precision::X87,
                                     Precision::Extended, Precision::Binary128};

// Rows: the function, x, and for each precision in kAll's order the reason
// of the refusal, or "" where the reference is computed.
TEST(ReferenceBounds, RefusalsAndTheirReasons)
{
    const std::string tooLarge =
        "too large for an exact reference: a trigonometric argument beyond 2^32768";
    const auto beyond = [](const char *literal) {
        std::vector<std::string> reasons;
        for (Precision p : kAll)
            reasons.push_back("the number " + std::string(literal) + " is beyond " +
                              std::string(precisionInfo(p).name) + "'s range");
        return reasons;
    };
    const struct
    {
        const char *function;
        double x;
        std::vector<std::string> reasons;
    } rows[] = {
        // Beyond every format: no reduction of 1e99999999 is attempted.
        {"sin(1e99999999)", 1, beyond("1e99999999")},
        {"exp(1e99999999*x)", 1, beyond("1e99999999")},
        {"x+0*1e5000", 1, beyond("1e5000")},
        // Beyond binary16 to binary64, inside extended (x87's operations)
        // and binary128.
        {"x+1e400", 1, {beyond("1e400")[0], beyond("1e400")[1], beyond("1e400")[2], "", "", ""}},
        // binary16's largest finite value is 65504.
        {"x*1e5", 1, {beyond("1e5")[0], "", "", "", "", ""}},
        {"x*65504", 1, {"", "", "", "", "", ""}},
        // e^30000 is about 2^43281: beyond the reduction's bound in every
        // precision (the exact reference does not depend on it).
        {"sin(exp(x))", 30000, {tooLarge, tooLarge, tooLarge, tooLarge, tooLarge, tooLarge}},
        {"cos(exp(exp(exp(3*x))))",
         1,
         {tooLarge, tooLarge, tooLarge, tooLarge, tooLarge, tooLarge}},
        // e^20000 is about 2^28854: reduced exactly (f' = cos(e^x) - e^-x
        // sin(e^x) is of the size of 1).
        {"sin(exp(x))*exp(-x)", 20000, {"", "", "", "", "", ""}},
        {"tan(x*1e4000)",
         1,
         {beyond("1e4000")[0], beyond("1e4000")[1], beyond("1e4000")[2], "", "", ""}},
    };
    for (const auto &row : rows)
        for (std::size_t p = 0; p < kAll.size(); ++p) {
            SCOPED_TRACE(std::string(row.function) + " in " +
                         std::string(precisionInfo(kAll[p]).name));
            const Experiment e = central(row.function, kAll[p]);
            const Reference ref = reference(e, row.x);
            const bool refused = !row.reasons[p].empty();
            EXPECT_EQ(ref.failed, refused);
            EXPECT_EQ(ref.reason, row.reasons[p]);
            if (refused) {
                EXPECT_TRUE(pointError(e, ref, 1E-3).failed);
                EXPECT_TRUE(models(e, row.x).failed);
            }
        }
}

// A derivative that does not exist at one x is no refusal of the function:
// the point fails with what is missing there.
TEST(ReferenceBounds, DomainFaultsNameWhatIsMissing)
{
    const struct
    {
        const char *function;
        double x;
        const char *reason;
    } rows[] = {{"log(x)", 0, "f is not defined at x = 0"},
                {"sqrt(x)", 0, "f′ does not exist at x = 0"},
                {"1/(x-1)", 1, "f is not defined at x = 1"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function);
        const Reference ref = reference(central(row.function, Precision::Binary64), row.x);
        EXPECT_TRUE(ref.failed);
        EXPECT_EQ(ref.reason, row.reason);
    }
}
} // namespace
