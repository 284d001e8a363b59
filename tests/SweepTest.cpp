#include <gtest/gtest.h>

#include <QString>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "compute/DifferenceRun.h"
#include "compute/Sweep.h"
#include "display/GridColumns.h"
#include "display/MeshText.h"
#include "experiments/Study.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"

namespace {
std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

QString exact(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return QString::fromLatin1(text);
}

// Diff1 and Diff2 of grid point 0 of a run of the window whose fields put
// X0 = x and H = h, through the steps Start takes: the fields converted and
// checked, the arrays prepared, the grid loop. `failed` when point 0 ends
// in a floating-point fault.
struct WindowPoint
{
    bool failed = true;
    double diff1 = 0, diff2 = 0;
};

// A one-point run of the window's fields holding x, x + 1, 1 and h.
WindowPoint windowRun(double x, double h)
{
    const ParameterTexts fields{exact(x).toStdString(), exact(x + 1).toStdString(), "1",
                                exact(h).toStdString()};
    RunVariables run;
    convertParameters(run, fields, '.');
    EXPECT_EQ(bits(run.X0), bits(x)) << "BegX does not hold x exactly";
    EXPECT_EQ(bits(run.H), bits(h)) << "Mesh does not hold h exactly";
    EXPECT_EQ(parameterProblem(run), nullptr);
    prepareResults(run);
    WindowPoint point;
    try {
        differenceLoop(run, [&](std::int32_t i, const PointValues &) {
            if (i == 0)
                point = {false, run.Diff1[0], run.Diff2[0]};
        });
    } catch (const EMathError &) {
        // Point 0 (captured already, or failed) is all that matters here.
    }
    releaseResults(run);
    return point;
}

// The main window's sweep at one x and one h.
struct OnePoint
{
    bool failed = false;
    double err1 = 0, err2 = 0;
    std::optional<double> truncation1, roundOff1, truncation2, roundOff2;
};

OnePoint sweepPoint(double x, double h)
{
    const ModelledSweep sweep = mainWindowSweep(x, {h});
    const ModelledCurve &c1 = sweep.curves.at(0), &c2 = sweep.curves.at(1);
    EXPECT_EQ(bits(c1.points[0].at), bits(h));
    EXPECT_EQ(c1.points[0].failed, c2.points[0].failed);
    return {c1.points[0].failed,
            static_cast<double>(c1.points[0].error),
            static_cast<double>(c2.points[0].error),
            c1.truncation[0],
            c1.roundOff[0],
            c2.truncation[0],
            c2.roundOff[0]};
}
} // namespace

// The sweep's errors are the run's own Diff1 and Diff2 at X = x, bit for bit,
// and a point fails in the sweep exactly where it fails in the run.
TEST(Sweep, ErrorsAreDiff1AndDiff2OfAOnePointRunOfTheWindow)
{
    setDecimalSeparator('.');
    const double xs[] = {0, 1, 2, 1.5707963267948966, 1E5, 1E-300,
                         // X + h and X - h on either side of a binade edge:
                         // D2 overflows for the tiniest h
                         0x1p-1000};
    const double hs[] = {1E-16, 1E-8, 1E-3, 1, 4.9E-324, 1E-310, 1E-315};
    int failures = 0;
    for (double x : xs) {
        for (double h : hs) {
            SCOPED_TRACE("x = " + exact(x).toStdString() + ", h = " + exact(h).toStdString());
            const WindowPoint run = windowRun(x, h);
            const OnePoint sweep = sweepPoint(x, h);
            ASSERT_EQ(sweep.failed, run.failed);
            if (run.failed) {
                ++failures;
                continue;
            }
            EXPECT_EQ(bits(sweep.err1), bits(run.diff1));
            EXPECT_EQ(bits(sweep.err2), bits(run.diff2));
        }
    }
    EXPECT_GE(failures, 1) << "the table should hold a failing point";
}

TEST(Sweep, NegativeZeroGivesTheValuesOfZero)
{
    for (double h : {1E-16, 1E-3, 1.0, 4.9E-324}) {
        SCOPED_TRACE(h);
        const OnePoint negative = sweepPoint(-0.0, h), positive = sweepPoint(0.0, h);
        EXPECT_EQ(bits(negative.err1), bits(positive.err1));
        EXPECT_EQ(bits(negative.err2), bits(positive.err2));
    }
}

// Decade steps land on the decimal powers of ten exactly; the default sweep
// runs from 1E-16 to 1 and grows throughout.
TEST(Sweep, MeshWidthsAreEvenlySpacedInLog10)
{
    const std::vector<double> decades = meshWidths(1E-16, 1, 17);
    ASSERT_EQ(decades.size(), 17u);
    const double powers[] = {1E-16, 1E-15, 1E-14, 1E-13, 1E-12, 1E-11, 1E-10, 1E-9, 1E-8,
                             1E-7,  1E-6,  1E-5,  1E-4,  1E-3,  1E-2,  1E-1,  1};
    for (std::size_t k = 0; k < decades.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bits(decades[k]), bits(powers[k]));
    }

    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    ASSERT_EQ(widths.size(), 400u);
    EXPECT_EQ(widths.front(), 1E-16);
    EXPECT_EQ(widths.back(), 1);
    for (std::size_t k = 1; k < widths.size(); ++k)
        ASSERT_GT(widths[k], widths[k - 1]) << k;
    // Three points per decade apart: 10^(16/399) is about 1.0967.
    EXPECT_NEAR(widths[1] / widths[0], 1.0967, 1E-4);

    EXPECT_EQ(meshWidths(1E-16, 1, 1), std::vector<double>{1E-16});
    EXPECT_TRUE(meshWidths(1E-16, 1, 0).empty());
}

// Any other positive range: the ends exactly as given, the widths between
// evenly spaced in log10, decade steps on the Doubles of the decimal powers
// (subnormal ones included).
TEST(Sweep, MeshWidthsOverAnyPositiveRange)
{
    const struct
    {
        double from, to;
        int count;
        double tolerance; // of log10 h; a subnormal width holds few digits
    } ranges[] = {{3E-5, 700, 5, 1E-14}, {0.25, 0.5, 2, 1E-14}, {1E-320, 1E-300, 21, 1E-3}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(exact(r.from).toStdString() + " to " + exact(r.to).toStdString());
        const std::vector<double> widths = meshWidths(r.from, r.to, r.count);
        ASSERT_EQ(widths.size(), std::size_t(r.count));
        EXPECT_EQ(bits(widths.front()), bits(r.from));
        EXPECT_EQ(bits(widths.back()), bits(r.to));
        const double low = std::log10(r.from), high = std::log10(r.to);
        for (int k = 0; k < r.count; ++k)
            EXPECT_NEAR(std::log10(widths[k]), low + (high - low) * k / (r.count - 1), r.tolerance)
                << k;
    }
    const std::vector<double> subnormal = meshWidths(1E-320, 1E-300, 21);
    for (int k = 0; k < 21; ++k) {
        char power[16];
        std::snprintf(power, sizeof power, "1E%d", k - 320);
        EXPECT_EQ(bits(subnormal[std::size_t(k)]), bits(std::strtod(power, nullptr))) << power;
    }
}

// At x = 1 the smallest errors fall where the models put them: for f' where
// h^2/6 |cos x| meets eps |sin x| / h, h = (3 eps |tan x|)^(1/3) = 8.0E-6;
// for f'' where h^2/12 |sin x| meets 4 eps |sin x| / h^2, h = (48 eps)^(1/4)
// = 2.7E-4.
TEST(Sweep, BestMeshWidthsAtOneLieInTheModelsDecades)
{
    const ModelledSweep sweep = mainWindowSweep(1, meshWidths(1E-16, 1, 400));
    EXPECT_EQ(sweep.failures, 0);
    ASSERT_EQ(sweep.curves.size(), 2u);
    const BestH &best1 = sweep.curves[0].best, &best2 = sweep.curves[1].best;
    ASSERT_GE(best1.index, 0);
    ASSERT_GE(best2.index, 0);
    EXPECT_GE(best1.h, 1E-6);
    EXPECT_LE(best1.h, 1E-4);
    EXPECT_GE(best2.h, 1E-5);
    EXPECT_LE(best2.h, 1E-3);
    // The model errors at their best h bound the measured ones from above.
    EXPECT_LT(best1.error, 1.8E-11);
    EXPECT_LT(best2.error, 1.1E-8);
    // The marks name the point they stand for, the smallest error of all.
    EXPECT_EQ(bits(sweep.curves[0].points[best1.index].error), bits(best1.error));
    EXPECT_EQ(bits(sweep.curves[1].points[best2.index].error), bits(best2.error));
    for (std::size_t k = 0; k < sweep.widths.size(); ++k) {
        EXPECT_GE(sweep.curves[0].points[k].error, best1.error);
        EXPECT_GE(sweep.curves[1].points[k].error, best2.error);
    }
}

// At x = 0 the second difference is exactly 0 at every h (sin is odd), so
// every error of f'' ties and the first, the smallest h, is the best.
TEST(Sweep, TiesGoToTheSmallestMeshWidth)
{
    const ModelledSweep sweep = mainWindowSweep(0, meshWidths(1E-16, 1, 400));
    const BestH &best2 = sweep.curves.at(1).best;
    EXPECT_EQ(best2.index, 0);
    EXPECT_EQ(best2.error, 0);
    EXPECT_EQ(best2.h, 1E-16);
}

TEST(Sweep, FailedPointsAreCountedAndNeverBest)
{
    const double x = 0x1p-1000;
    const ModelledSweep sweep = mainWindowSweep(x, {1E-315, 1E-3, 1E-310});
    for (const ModelledCurve &curve : sweep.curves) {
        EXPECT_TRUE(curve.points[0].failed);
        EXPECT_FALSE(curve.points[1].failed);
    }
    EXPECT_EQ(sweep.failures, 1);
    EXPECT_EQ(sweep.curves.at(0).best.index, 2);

    const ModelledSweep none = mainWindowSweep(x, {1E-315});
    EXPECT_EQ(none.curves.at(0).best.index, -1);
    EXPECT_EQ(none.curves.at(1).best.index, -1);
}

// The models as Doubles (the engine's models of central and three-point
// for sin in x87); beyond the Double range a model has no value.
TEST(Sweep, ModelsOfTheTwoErrors)
{
    const OnePoint atZero = sweepPoint(0, 1);
    EXPECT_EQ(atZero.truncation1, 1.0 / 6); // |cos 0| = 1
    EXPECT_EQ(atZero.roundOff1, 0.0);       // sin 0 = 0
    EXPECT_EQ(atZero.truncation2, 0.0);
    EXPECT_EQ(atZero.roundOff2, 0.0);

    const double s = std::fabs(std::sin(1.0)), c = std::cos(1.0);
    const OnePoint atOne = sweepPoint(1, 1E-4);
    EXPECT_DOUBLE_EQ(*atOne.truncation1, 1E-8 / 6 * c);
    EXPECT_DOUBLE_EQ(*atOne.roundOff1, 0x1p-53 * s / 1E-4);
    EXPECT_DOUBLE_EQ(*atOne.truncation2, 1E-8 / 12 * s);
    EXPECT_DOUBLE_EQ(*atOne.roundOff2, 4 * 0x1p-53 * s / 1E-8);

    // 4 eps sin 1 / h^2 is about 1.5E632 for the smallest subnormal h.
    const OnePoint tiny = sweepPoint(1, 4.9E-324);
    EXPECT_FALSE(tiny.roundOff2.has_value());
    EXPECT_TRUE(tiny.roundOff1.has_value());
    EXPECT_EQ(tiny.truncation1, 0.0);
}

// Figures the window's sweep gave when it ran its own one-point run and
// its own models h^2/6 |cos x|, eps |sin x| / h, h^2/12 |sin x|,
// 4 eps |sin x| / h^2 of the window's reduced sine and cosine: the sweep on
// the experiment engine gives them bit for bit.
TEST(Sweep, StoredFiguresOfTheWindowsSweep)
{
    constexpr double kNone = NAN; // no model value: beyond the Double range
    const struct
    {
        double x, h;
        bool failed;
        double err1, err2;
        double models[4]; // truncation1, roundOff1, truncation2, roundOff2
    } rows[] = {
        {0x1p+0,
         0x1.cd2b297d889bcp-54,
         false,
         0x1.e544a0ade5dp-7,
         0x1.3b8b5b5056e17p+53,
         {0x1.2b3e6510e4afep-110, 0x1.de5224f61fa75p-1, 0x1.d20b6418bb786p-111,
          0x1.09857c1dd14c4p+55}},
        {0x1p+0,
         0x1.5798ee2308c3ap-27,
         false,
         0x1.62c2f4p-29,
         0x1.1333bc16fe624p-2,
         {0x1.4c3a2eee9a6cbp-57, 0x1.40fee69ec541fp-27, 0x1.02b4e7fff5f7dp-57,
          0x1.de5224f61fa75p+1}},
        {0x1p+0,
         0x1.0624dd2f1a9fcp-10,
         false,
         0x1.82c3846p-24,
         0x1.2d009f7p-24,
         {0x1.82c371d3aac91p-24, 0x1.a4bc493aed6ap-44, 0x1.2d2c98277fa24p-24,
          0x1.9adfdf838bd98p-32}},
        {0x1p+0,
         0x1p+0,
         false,
         0x1.5ed64d2616348p-4,
         0x1.15d12de453acp-4,
         {0x1.70d8abf9c08bbp-4, 0x1.aed548f090ceep-54, 0x1.1f38db4b0b349p-4,
          0x1.aed548f090ceep-52}},
        {0x1p+0,
         0x0.000000c1069cdp-1022,
         false,
         0x1.14a280fb5068cp-1,
         0x1.aed548f090ceep-1,
         {0x0p+0, 0x1.1db216f0353p+993, 0x0p+0, kNone}},
        {-0x1p+1,
         0x1.cd2b297d889bcp-54,
         false,
         0x1.aa22657537205p-2,
         0x1.d18f6ead1b446p-1,
         {0x1.ccf6312dd7fa3p-111, 0x1.02701869b0919p+0, 0x1.f79c1def375e2p-111,
          0x1.1eec761017daap+55}},
        {-0x1p+1,
         0x1.5798ee2308c3ap-27,
         false,
         0x1.8ce2828p-29,
         0x1.9b7ee13bd2ee8p-3,
         {0x1.ffc53107ba444p-58, 0x1.5ade93abaf326p-27, 0x1.178f42f331cabp-57,
          0x1.02701869b0918p+2}},
        {-0x1p+1,
         0x1.0624dd2f1a9fcp-10,
         false,
         0x1.29e3bbf4p-24,
         0x1.4551843p-24,
         {0x1.29e3b6daae29bp-24, 0x1.c6a612150ca0cp-44, 0x1.45734200d3ffcp-24,
          0x1.bbfe2da88e55p-32}},
        {-0x1p+1,
         0x1p+0,
         false,
         0x1.0e37f8ee069b8p-4,
         0x1.2c35dfd286ff8p-4,
         {0x1.1c16ee4e24c03p-4, 0x1.d18f6ead1b446p-54, 0x1.365f9f1e122d9p-4,
          0x1.d18f6ead1b446p-52}},
        {-0x1p+1,
         0x0.000000c1069cdp-1022,
         false,
         0x1.aa22657537205p-2,
         0x1.d18f6ead1b446p-1,
         {0x0p+0, 0x1.34b95b5f002a8p+993, 0x0p+0, kNone}},
        {0x1.3d70a3d70a3d7p+2,
         0x1.cd2b297d889bcp-54,
         false,
         0x1.f5f0fb5bde9d5p-3,
         0x1.f062654b34db1p-1,
         {0x1.0f7b6cacb30a6p-111, 0x1.138c75c008f34p+0, 0x1.0c79ff9ce6381p-110,
          0x1.31eba48fa58b6p+55}},
        {0x1.3d70a3d70a3d7p+2,
         0x1.5798ee2308c3ap-27,
         false,
         0x1.2a1ebaap-28,
         0x1.f062654b34db1p-1,
         {0x1.2d67dc7d765c8p-58, 0x1.71d5cd7c811edp-27, 0x1.2a11a07634526p-57,
          0x1.138c75c008f34p+2}},
        {0x1.3d70a3d70a3d7p+2,
         0x1.0624dd2f1a9fcp-10,
         false,
         0x1.5ee1bad4p-25,
         0x1.5af14988p-24,
         {0x1.5ee1e69d88a9ap-25, 0x1.e4c016eb719dfp-44, 0x1.5aff70e664e6bp-24,
          0x1.d9639661ecf43p-32}},
        {0x1.3d70a3d70a3d7p+2,
         0x1p+0,
         false,
         0x1.3e49fffdaaa7p-5,
         0x1.40164233c60a8p-4,
         {0x1.4ea0a7929468ep-5, 0x1.f062654b34db1p-54, 0x1.4aec438778921p-4,
          0x1.f062654b34db1p-52}},
        {0x1.3d70a3d70a3d7p+2,
         0x0.000000c1069cdp-1022,
         false,
         0x1.f5f0fb5bde9d5p-3,
         0x1.f062654b34db1p-1,
         {0x0p+0, 0x1.492a0aa7831e2p+993, 0x0p+0, kNone}},
        {0x1.86ap+16,
         0x1.cd2b297d889bcp-54,
         false,
         0x1.ffac3841b3da6p-1,
         0x1.24daa9c52802ep-5,
         {0x1.14bed895aecb7p-109, 0x1.4522280aee016p-5, 0x1.3cc9e76784b22p-115,
          0x1.68f87a156859cp+50}},
        {0x1.86ap+16,
         0x1.5798ee2308c3ap-27,
         false,
         0x1.29005f90d7p-12,
         0x1.13947d36e7fd2p-5,
         {0x1.333fccb86b04cp-56, 0x1.b462fe60ab685p-32, 0x1.5fb4c29b7399dp-62,
          0x1.4522280aee016p-3}},
        {0x1.86ap+16,
         0x1.0624dd2f1a9fcp-10,
         false,
         0x1.5d70bfe4p-23,
         0x1.73313aep-29,
         {0x1.65af66fffbb4p-23, 0x1.1dfd89ca8912dp-48, 0x1.99709589a1914p-29,
          0x1.1749988fc9dc6p-36}},
        {0x1.86ap+16,
         0x1p+0,
         false,
         0x1.4475bbe1f4778p-3,
         0x1.79afb2fa9262p-9,
         {0x1.551d7ad677e6fp-3, 0x1.24daa9c52802ep-58, 0x1.8678e25c35593p-9,
          0x1.24daa9c52802ep-56}},
        {0x1.86ap+16,
         0x0.000000c1069cdp-1022,
         false,
         0x1.ffac3841b3da6p-1,
         0x1.24daa9c52802ep-5,
         {0x0p+0, 0x1.8465a51b8e25fp+988, 0x0p+0, kNone}},
        {0x1p-1000,
         0x1.cd2b297d889bcp-54,
         false,
         0x0p+0,
         0x1p-1000,
         {0x1.14ec28e706f77p-109, 0x1.1c37937e08p-1000, 0x0p+0, 0x1.3b8b5b5056e17p-945}},
        {0x1p-1000,
         0x1.5798ee2308c3ap-27,
         false,
         0x0p+0,
         0x1p-1000,
         {0x1.33721ba905bd3p-56, 0x0.0bebc2p-1022, 0x0.00000000266e4p-1022, 0x1.1c37937e08p-998}},
        {0x1p-1000,
         0x1.0624dd2f1a9fcp-10,
         false,
         0x1.65e9f6e4p-23,
         0x1p-1000,
         {0x1.65e9f80f29212p-23, 0x0.000007dp-1022, 0x0.597a7e03ca484p-1022, 0x0.007a12p-1022}},
        {0x1p-1000,
         0x1p+0,
         false,
         0x1.44aadc3dbcc48p-3,
         0x1p-1000,
         {0x1.5555555555555p-3, 0x0.00000002p-1022, 0x1.5555555555555p-1004, 0x0.00000008p-1022}},
        {0x1p-1000,
         0x0.000000c1069cdp-1022,
         true,
         0x0p+0,
         0x0p+0,
         {0x0p+0, 0x1.5384f29e6d534p-7, 0x0p+0, kNone}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("x = " + exact(row.x).toStdString() + ", h = " + exact(row.h).toStdString());
        const OnePoint point = sweepPoint(row.x, row.h);
        ASSERT_EQ(point.failed, row.failed);
        if (!row.failed) {
            EXPECT_EQ(bits(point.err1), bits(row.err1));
            EXPECT_EQ(bits(point.err2), bits(row.err2));
        }
        const std::optional<double> models[] = {point.truncation1, point.roundOff1,
                                                point.truncation2, point.roundOff2};
        for (int m = 0; m < 4; ++m) {
            SCOPED_TRACE(m);
            ASSERT_EQ(models[m].has_value(), !std::isnan(row.models[m]));
            if (models[m]) {
                EXPECT_EQ(bits(*models[m]), bits(row.models[m]));
            }
        }
    }
}

// The grid point nearest to a column, against a search through every point,
// on panes wider and narrower than the grid and at ratio 2.
TEST(GridColumns, NearestGridPointToAColumnIsFoundByBisection)
{
    struct Row
    {
        PlottedGrid grid;
        int width;
    } rows[] = {
        {{0, 10, 0.02, 500}, 321},                         // the window's default run
        {{-4.63, 2.37, gridStep(-4.63, 2.37, 7), 7}, 321}, // fewer points than columns: ties
        {{1, 2, 0.5, 2}, 642},                             // ratio 2
        {{0, 6.28, gridStep(0, 6.28, 3000), 3000}, 321},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.grid.NGrid);
        for (int column = -3; column <= row.width + 3; ++column) {
            std::int32_t best = 0;
            int distance = INT32_MAX;
            for (std::int32_t i = 0; i <= row.grid.NGrid; ++i) {
                const int d = std::abs(gridColumn(row.grid, row.width, i) - column);
                if (d < distance) {
                    distance = d;
                    best = i;
                }
            }
            ASSERT_EQ(gridPointNearColumn(row.grid, row.width, column), best) << column;
        }
    }
    const PlottedGrid grid{0, 10, 0.02, 500};
    EXPECT_EQ(gridX(grid, 250), 5);
    EXPECT_EQ(bits(gridX(grid, 3)), bits(0.06));
}

// Texts of the study: decades, and the h a click writes into the Mesh
// field, rounded to two significant digits.
TEST(ErrorAgainstHTexts, DecadesAndMeshTexts)
{
    EXPECT_EQ(decadeText(-16), "1E-16");
    EXPECT_EQ(decadeText(0), "1E0");

    struct Row
    {
        double h;
        char separator;
        const char *text;
    } rows[] = {
        {6.0827E-6, '.', "6.1E-6"}, {1.0E-5, '.', "1E-5"},
        {9.96E-5, '.', "0.0001"}, // rounds up into the next decade
        {0.0012345, '.', "0.0012"}, {0.0012345, ',', "0,0012"},
        {0.25, '.', "0.25"},        {0.999, '.', "1"},
        {1.04E-16, '.', "1E-16"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(meshTextFor(row.h, row.separator), row.text);
    }
}
