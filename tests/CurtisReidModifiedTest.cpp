#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "SelectorCases.h"
#include "experiments/CurveLook.h"
#include "experiments/SelectorStudy.h"
#include "experiments/StepSelectors.h"

// Curtis and Reid's procedure aimed at the formula's own optimal ratio of
// truncation to round-off, d/p, beside the published aim of 100.
namespace {

const double kEps = std::ldexp(1.0, -53);

// The optimum of truncation T h^p against round-off R / h^d.
double optimum(double T, double R, int p, int d)
{
    return std::pow(d * R / (p * T), 1.0 / (p + d));
}

} // namespace

// Where the truncation T h^p over the round-off R / h^d is d/p, h is the
// optimum itself: the modified form lands there, within the factor
// 10^(1/(p+d)) its acceptance band [d/(10p), 10d/p] allows. x^3 at 1:
// central T = 1, R = eps; forward T = 3, R = 2 eps. exp at 0: central
// T = 1/6, forward T = 1/2.
TEST(CurtisReidModified, LandsOnTheOptimum)
{
    const struct
    {
        const char *function;
        double x;
        const char *formula;
        double expectedH;
        double factor;
    } rows[] = {
        {"cube", 1, "central", optimum(1, kEps, 2, 1), 2.2},
        {"exp", 0, "central", optimum(1.0 / 6, kEps, 2, 1), 2.2},
        {"cube", 1, "forward", optimum(3, 2 * kEps, 1, 1), 3.2},
        {"exp", 0, "forward", optimum(0.5, 2 * kEps, 1, 1), 3.2},
    };
    const StepSelector &modified = selector("curtis-reid-modified");
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " " + row.formula);
        const StepChoice choice = modified.choose(experimentOf(row.function, row.formula), row.x);
        ASSERT_FALSE(choice.failed) << choice.failure;
        EXPECT_GE(choice.h, row.expectedH / row.factor);
        EXPECT_LE(choice.h, row.expectedH * row.factor);
        // The published aim of 100 stays well above it: a factor
        // (100 p / d)^(1/(p+d)) at the least, over the band's 10^(1/(p+d)).
        const StepChoice published =
            selector("curtis-reid").choose(experimentOf(row.function, row.formula), row.x);
        ASSERT_FALSE(published.failed) << published.failure;
        EXPECT_GT(published.h, choice.h);
    }
}

// Along sin on [0.1, 6.2], central, binary64, 200 intervals: the published
// procedure's median ratio to the best error lies in its usual 14-44 (it aims
// above the valley); the modified one's is at most 10, and it fails nowhere
// the published one does not.
TEST(CurtisReidModified, MedianRatioAlongSin)
{
    const Experiment e = experimentOf("sin", "central");
    const std::vector<const StepSelector *> both = {&selector("curtis-reid"),
                                                    &selector("curtis-reid-modified")};
    const std::vector<SelectorSummary> table =
        summarizeSelectors(judgeSelectorsAlongX(e, 0.1, 6.2, 200, both), both);
    ASSERT_EQ(table.size(), 2u);
    const SelectorSummary &published = table[0], &modified = table[1];
    ASSERT_EQ(modified.points, 201);
    EXPECT_GE(published.medianRatio, 14);
    EXPECT_LE(published.medianRatio, 44);
    EXPECT_LE(modified.medianRatio, 10);
    EXPECT_LT(modified.medianRatio, published.medianRatio);
    EXPECT_LE(modified.failures, published.failures);
}

// Its row: beside the published one, with a measured-noise form, a colour
// of its own that stands on white, and the note that names its aim; the
// published row's note says its ratio is by design.
TEST(CurtisReidModified, RowBesideThePublished)
{
    const auto all = stepSelectors();
    std::size_t published = all.size();
    for (std::size_t row = 0; row < all.size(); ++row)
        if (all[row].id == SelectorId::CurtisReid)
            published = row;
    ASSERT_LT(published + 1, all.size());
    const StepSelector &modified = all[published + 1];
    EXPECT_EQ(modified.name, "curtis-reid-modified");
    EXPECT_EQ(modified.caption, "Curtis-Reid (modified)");
    EXPECT_EQ(modified.level, ErrorLevel::UnitRoundoff);
    EXPECT_NE(modified.paper.find("d/p"), std::string_view::npos);
    EXPECT_NE(modified.note.find("d/p"), std::string_view::npos);
    EXPECT_NE(all[published].note.find("100 times"), std::string_view::npos);
    EXPECT_GE(contrastOnWhite(modified.colour), 3);
    for (const StepSelector &other : all) {
        if (&other != &modified) {
            EXPECT_FALSE(other.colour == modified.colour) << other.name;
        }
    }
    const StepSelector *noise = noiseFormOf(modified);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->name, "curtis-reid-modified/noise");
    EXPECT_EQ(stepSelectorByName("curtis-reid-modified/noise"), noise);
}
