#include <gtest/gtest.h>

#include <QStringList>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "RecordingRun.h"
#include "Sanitizers.h"
#include "compute/DifferenceRun.h"
#include "compute/MainWindowSine.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {
std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// The run variables without a window, for the grid arithmetic alone.
struct Grid
{
    double X0 = 0, Dx = 0, H = 0;
    double X = 0, D1 = 0, D2 = 0;
    std::int32_t NGrid = 0;
    ResultArray Diff1 = ResultArray(1), Diff2 = ResultArray(1);
};

// The texts of BegX, EndX, GridN and Mesh.
struct Fields
{
    const char *x0, *x1, *n, *h;
};

std::string describe(const Fields &fields)
{
    return std::string(fields.x0) + " " + fields.x1 + " " + fields.n + " " + fields.h;
}

// Start's run sequence over one set of run variables, with the four
// parameter texts and "Hide results" as entered; what the window would show
// is recorded.
class DifferenceRun : public ::testing::Test
{
  protected:
    void SetUp() override { setDecimalSeparator('.'); }
    void TearDown() override { setDecimalSeparator('.'); }

    void enter(const Fields &fields, bool hide = true)
    {
        m_texts = {fields.x0, fields.x1, fields.n, fields.h};
        m_hide = hide;
    }

    // Runs Start and gives the message of the error that left it ("" if none).
    std::string start()
    {
        // The reset before each run: a blank display.
        m_shown.emplace(DecimalSeparator());
        return startRun(run, m_texts, !m_hide, *m_shown);
    }

    QStringList listing() const { return m_shown->lines(); }
    std::string status() const { return m_shown->statusText; }
    std::string valueX() const { return m_shown->valueX; }
    std::string valueF() const { return m_shown->valueF; }

    // The display as the run's reset leaves it.
    void expectBlankResults()
    {
        EXPECT_EQ(valueX(), " ");
        EXPECT_EQ(valueF(), " ");
        EXPECT_TRUE(listing().isEmpty());
    }

    RunVariables run;

  private:
    ParameterTexts m_texts = initialParameterTexts();
    bool m_hide = true; // the box is ticked as the window starts
    std::optional<RecordingRun> m_shown;
};

const char *const kCompleted = "Now you could change the parameters";
const char *const kInProgress = "Calculations are in progress";
} // namespace

TEST(DifferenceKernel, LastGridPointFromTheStoredStepInExtendedPrecision)
{
    struct Row
    {
        double x0, x1;
        std::int32_t n;
        double dx, last;
    } rows[] = {
        {0, 10, 500, 0.02, 10},
        // Double-only arithmetic would give 2.370000000000001.
        {-4.63, 2.37, 172, 0.040697674418604654, 2.3700000000000006},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x1);
        Grid grid;
        grid.X0 = row.x0;
        grid.Dx = gridStep(row.x0, row.x1, row.n);
        grid.H = 0.001;
        EXPECT_EQ(bits(grid.Dx), bits(row.dx));
        differencePoint(grid, 0);
        EXPECT_EQ(bits(grid.X), bits(row.x0));
        grid.Diff1.resize(row.n + 1);
        grid.Diff2.resize(row.n + 1);
        differencePoint(grid, row.n);
        EXPECT_EQ(bits(grid.X), bits(row.last));
    }
}

TEST(DifferenceKernel, MeshWidthsWhereTheArgumentsRoundToTheGridPoint)
{
    struct Row
    {
        const char *what;
        double x, h, d1, d2, diff1, diff2;
    } rows[] = {
        {"X + h rounds to X", 1, 1e-20, 0, 0, G1(1), F(1)},
        {"F is odd around 0", 0, 1e-20, 1, 0, 0, 0},
        {"subnormal h", 0, 1e-320, 1, 0, 0, 0},
        {"far out", 1e20, 0.001, 0, 0, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Grid grid;
        grid.X0 = row.x;
        grid.H = row.h;
        differencePoint(grid, 0);
        EXPECT_EQ(grid.D1, row.d1);
        EXPECT_EQ(grid.D2, row.d2);
        EXPECT_EQ(bits(grid.Diff1[0]), bits(row.diff1));
        EXPECT_EQ(bits(grid.Diff2[0]), bits(row.diff2));
    }
}

TEST(DifferenceKernel, SameBitsAsTheModelCallsInTheirStatedOrder)
{
    // The stated order: F(X+H), F(X-H), F(X), F(X+H), F(X-H), G1(X), G2(X).
    const auto reference = [](double x, double h, double &d1, double &d2, double &diff1,
                              double &diff2) {
        const long double lh = h;
        const double a = F(static_cast<double>(x + lh));
        const double b = F(static_cast<double>(x - lh));
        d1 = static_cast<double>((static_cast<long double>(a) - b) / (2 * lh));
        const long double t = 2 * static_cast<long double>(F(x));
        const long double u = F(static_cast<double>(x + lh)) - t;
        const long double s = F(static_cast<double>(x - lh)) + u;
        d2 = static_cast<double>(s / (lh * lh));
        diff1 = static_cast<double>(std::fabs(d1 - static_cast<long double>(G1(x))));
        diff2 = static_cast<double>(std::fabs(d2 - static_cast<long double>(G2(x))));
    };
    for (const double h : {0.1, 0.001, 1e-5, 1e-8, 3e-12}) {
        Grid grid;
        grid.X0 = -20;
        grid.Dx = gridStep(-20, 20, 997);
        grid.H = h;
        grid.NGrid = 997;
        grid.Diff1.resize(998);
        grid.Diff2.resize(998);
        differenceLoop(grid, [&](std::int32_t i, const PointValues &point) {
            SCOPED_TRACE(testing::Message() << "h " << h << " i " << i);
            double d1, d2, diff1, diff2;
            reference(grid.X, h, d1, d2, diff1, diff2);
            ASSERT_EQ(bits(grid.D1), bits(d1));
            ASSERT_EQ(bits(grid.D2), bits(d2));
            ASSERT_EQ(bits(grid.Diff1[i]), bits(diff1));
            ASSERT_EQ(bits(grid.Diff2[i]), bits(diff2));
            ASSERT_EQ(bits(point.f), bits(F(grid.X)));
            ASSERT_EQ(bits(point.g1), bits(G1(grid.X)));
        });
    }
}

TEST_F(DifferenceRun, DefaultParametersHidden)
{
    EXPECT_EQ(start(), "");
    EXPECT_EQ(status(), kCompleted);
    EXPECT_EQ(run.X0, 0);
    EXPECT_EQ(run.X1, 10);
    EXPECT_EQ(run.NGrid, 500);
    EXPECT_EQ(run.H, 0.001);
    EXPECT_EQ(bits(run.Dx), bits(0.02));
    expectBlankResults();
    // Emptied, memory given back.
    EXPECT_EQ(run.Diff1.capacity(), 0u);
    EXPECT_EQ(run.Diff2.capacity(), 0u);
}

TEST_F(DifferenceRun, ShownRunsListEveryPointAndEndOnTheLast)
{
    struct Line
    {
        int index;
        const char *text;
    };
    struct Row
    {
        char separator;
        Fields fields;
        int points;
        std::vector<Line> lines;
        const char *valueX, *valueF; // the last point; valueF nullptr: not checked
    } rows[] = {
        {'.',
         {"0.", "10.", "500", "0.001"}, // the window's initial texts
         501,
         {{0, "f' : 0.9999998  1.0000000  0.0000001667"},
          {1, "f'': 0.0000000  0.0000000  0.0000000000"},
          {2, " "},
          {3, "f' : 0.9997998  0.9998000  0.0000001666"},
          {4, "f'': -0.0199987  -0.0199987  0.0000000017"},
          {5, " "},
          {1502, " "}},
         "10",
         "-0.54402111088937"},
        {'.', {"0", "0.02", "1", "0.001"}, 2, {}, "0.02", "0.0199986666933331"},
        {'.', {"-0.02", "0", "1", "0.001"}, 2, {}, "0", "0"},
        // The last point is 2.3700000000000006, whose text still reads 2.37.
        {'.', {"-4.63", "2.37", "172", "0.001"}, 173, {}, "2.37", "0.697277738259937"},
        {',',
         {"0", "0,02", "1", "0,001"},
         2,
         {{0, "f' : 0,9999998  1,0000000  0,0000001667"},
          {4, "f'': -0,0199987  -0,0199987  0,0000000017"}},
         "0,02",
         "0,0199986666933331"},
        // X + h rounds to X: D1 = D2 = 0; F(1e20) = 0, G1(1e20) = 1, and G2 is
        // negative zero, shown without a sign.
        {'.',
         {"1e20", "2e20", "10", "0.001"},
         11,
         {{0, "f' : 0.0000000  1.0000000  1.0000000000"},
          {1, "f'': 0.0000000  0.0000000  0.0000000000"}},
         "2E20",
         nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(describe(row.fields));
        setDecimalSeparator(row.separator);
        enter(row.fields, false);
        EXPECT_EQ(start(), "");
        EXPECT_EQ(status(), kCompleted);
        const QStringList lines = listing();
        ASSERT_EQ(lines.size(), 3 * row.points);
        for (const Line &line : row.lines)
            EXPECT_EQ(lines[line.index].toStdString(), line.text) << "line " << line.index;
        EXPECT_EQ(valueX(), row.valueX);
        if (row.valueF) {
            EXPECT_EQ(valueF(), row.valueF);
        }
    }
}

TEST_F(DifferenceRun, LongListingArrivesWholeAndInOrder)
{
    // Over 90000 lines: several pieces handed to the memo.
    enter({"0", "10", "30000", "0.001"}, false);
    EXPECT_EQ(start(), "");
    const QStringList lines = listing();
    ASSERT_EQ(lines.size(), 3 * 30001);
    for (qsizetype i = 0; i < lines.size(); i += 3) {
        ASSERT_TRUE(lines[i].startsWith(QLatin1String("f' : "))) << i;
        ASSERT_TRUE(lines[i + 1].startsWith(QLatin1String("f'': "))) << i;
        ASSERT_EQ(lines[i + 2], QLatin1String(" ")) << i;
    }
    EXPECT_EQ(lines[0].toStdString(), "f' : 0.9999998  1.0000000  0.0000001667");
}

TEST_F(DifferenceRun, ChecksInTheirOrder)
{
    const char *const interval = "Please check starting and final points for X";
    const char *const grid = "Number of grid points has to be positive non-zero integer";
    const char *const mesh = "Mesh width has to be positive non-zero real number";
    struct Row
    {
        Fields fields;
        const char *status;
    } rows[] = {
        {{"1", "1", "500", "0.001"}, interval}, // equal points fail
        {{"2", "1", "500", "0.001"}, interval},
        {{"2", "1", "0", "0"}, interval}, // only the first failing check speaks
        {{"0", "10", "0", "0.001"}, grid},
        {{"0", "10", "-5", "0"}, grid},
        {{"0", "10", "500", "0"}, mesh},
        {{"0", "10", "500", "-0.001"}, mesh},
        {{"0", "10", "500", "1e-400"}, mesh}, // too small for a Double: stored as 0
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(describe(row.fields));
        enter(row.fields, false);
        EXPECT_EQ(start(), "");
        EXPECT_EQ(status(), row.status);
        expectBlankResults();
        EXPECT_TRUE(run.Diff1.empty());
        EXPECT_TRUE(run.Diff2.empty());
    }
    // The parameters keep what the failed run read.
    EXPECT_EQ(run.X0, 0);
    EXPECT_EQ(run.X1, 10);
    EXPECT_EQ(run.NGrid, 500);
    EXPECT_EQ(bits(run.H), bits(0.0));
}

TEST_F(DifferenceRun, SubnormalAndHugeMeshWidthsRunToTheEnd)
{
    struct Row
    {
        const char *x0, *x1, *hText;
        double h;
    } rows[] = {
        {"0", "10", "1e-320", 1e-320}, // subnormal, passes the check
        {"0", "1", "5", 5},            // wider than the interval
        {"0", "1", "1e200", 1e200},    // H * H does not overflow in extended precision
        {"1e20", "2e20", "0.001", 0.001},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hText);
        enter({row.x0, row.x1, "10", row.hText});
        EXPECT_EQ(start(), "");
        EXPECT_EQ(status(), kCompleted);
        EXPECT_EQ(bits(run.H), bits(row.h));
    }
    // At the last point of the 1e200 run s / 1e400 is below the smallest
    // subnormal.
    enter({"0", "1", "1", "1e200"});
    EXPECT_EQ(start(), "");
    EXPECT_EQ(run.D2, 0);
}

TEST_F(DifferenceRun, ErrorsBeforeTheLoop)
{
    const char *const overflow = "Floating point overflow";
    struct Row
    {
        Fields fields;
        const char *message;
        std::size_t arrays; // their length after the error
    } rows[] = {
        {{"abc", "10", "500", "0.001"}, "'abc' is not a valid floating point value", 0},
        {{"0", " 1x", "500", "0.001"}, "' 1x' is not a valid floating point value", 0},
        // An integer conversion error wins over a wrong interval.
        {{"5", "1", "2.5", "0.001"}, "'2.5' is not a valid integer value", 0},
        {{"0", "10", "500", "0,001"}, "'0,001' is not a valid floating point value", 0},
        // The fields are read in order: the first failing one speaks.
        {{"abc", "10", "2.5", "x"}, "'abc' is not a valid floating point value", 0},
        // Beyond the Double range: overflow when stored.
        {{"1e400", "10", "500", "0.001"}, overflow, 0},
        {{"0", "10", "500", "-1e400"}, overflow, 0},
        // Beyond the extended range: not a number at all.
        {{"0", "1e5000", "500", "0.001"}, "'1e5000' is not a valid floating point value", 0},
        // The step overflows after the arrays are sized.
        {{"-1e308", "1e308", "1", "0.001"}, overflow, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(describe(row.fields));
        run.Diff1.clear();
        run.Diff2.clear();
        enter(row.fields, false);
        EXPECT_EQ(start(), row.message);
        EXPECT_EQ(status(), kInProgress);
        expectBlankResults();
        EXPECT_EQ(run.Diff1.size(), row.arrays);
        EXPECT_EQ(run.Diff2.size(), row.arrays);
    }
}

TEST_F(DifferenceRun, FieldsReadBeforeAConversionErrorKeepTheirValues)
{
    enter({"1", "2", "3", "zz"});
    EXPECT_EQ(start(), "'zz' is not a valid floating point value");
    EXPECT_EQ(run.X0, 1);
    EXPECT_EQ(run.X1, 2);
    EXPECT_EQ(run.NGrid, 3);
    EXPECT_EQ(bits(run.H), bits(0.0));
}

TEST_F(DifferenceRun, ErrorInTheLoopLeavesWhatWasShown)
{
    // Dx = 4.25e307; at the third point X + H = 1.85e308 overflows.
    enter({"0", "1.7e308", "4", "1e308"}, false);
    EXPECT_EQ(start(), "Floating point overflow");
    EXPECT_EQ(status(), kInProgress);
    const QStringList lines = listing();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0].toStdString(), "f' : 0.0000000  1.0000000  1.0000000000");
    EXPECT_EQ(lines[1].toStdString(), "f'': 0.0000000  0.0000000  0.0000000000");
    EXPECT_EQ(lines[5].toStdString(), " ");
    // The fields show the second point, the last one shown.
    EXPECT_EQ(valueX(), "4.25E307");
    EXPECT_EQ(valueF(), FloatToStr(F(4.25e307), '.'));
    // The arrays stay allocated, NGrid + 1 elements ...
    EXPECT_EQ(run.Diff1.size(), 5u);
    EXPECT_EQ(run.Diff2.size(), 5u);

    // ... through a run stopped by a check, until a run completes.
    enter({"0", "10", "500", "0"});
    EXPECT_EQ(start(), "");
    EXPECT_EQ(run.Diff1.size(), 5u);
    EXPECT_EQ(run.Diff2.size(), 5u);
    enter({"0", "10", "500", "0.001"});
    EXPECT_EQ(start(), "");
    EXPECT_TRUE(run.Diff1.empty());
    EXPECT_TRUE(run.Diff2.empty());
}

TEST_F(DifferenceRun, SecondDerivativeOverflowNextToZero)
{
    // At 2^-1000 with h = 1e-315, X + h and X - h round in binades of
    // different spacing, and s / (h * h) exceeds the Double range.
    enter({"9.332636185032189e-302", "1", "1", "1e-315"}, false);
    EXPECT_EQ(start(), "Floating point overflow");
    EXPECT_EQ(bits(run.X), bits(0x1p-1000));
    EXPECT_GT(run.D1, 0.99); // stored before the overflow
    EXPECT_LT(run.D1, 1.01);
    expectBlankResults();
    EXPECT_EQ(run.Diff1.size(), 2u);
}

TEST_F(DifferenceRun, GridTooLargeForTheArrays)
{
    for (const char *n : {"268435455", "2147483647"}) {
        SCOPED_TRACE(n);
        enter({"0", "10", n, "0.001"});
        EXPECT_EQ(start(), "Range check error");
        EXPECT_EQ(status(), kInProgress);
        EXPECT_EQ(run.Diff1.capacity(), 0u);
        EXPECT_EQ(run.Diff2.capacity(), 0u);
    }
}

TEST_F(DifferenceRun, ArraysBeyondTheMemoryLimit)
{
#if SLOPEWISE_ASAN()
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enter({"0", "10", "100000000", "0.001"}); // two arrays of 800 MB
    EXPECT_EXIT(
        {
            // Room for what the process holds now and a little more.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            std::FILE *statm = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
                std::_Exit(3);
            limit.rlim_cur = pages * sysconf(_SC_PAGESIZE) + (64ul << 20);
            setrlimit(RLIMIT_AS, &limit);
            std::_Exit(start() == "Out of memory" && status() == kInProgress ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// The sequence's ends that the window reaches by Esc or by a listing too
// large for the memory: the arrays go back before the error leaves, the
// computing is reported ended once, and nothing is plotted.
TEST(RunSequence, CancelAndShortageOfMemoryReleaseTheArraysFirst)
{
    struct Ending : RecordingRun
    {
        using RecordingRun::RecordingRun;
        void showPoints(const std::string &lines, std::int64_t count,
                        const PointValues &last) override
        {
            if (failShowing)
                throw EOutOfMemory();
            RecordingRun::showPoints(lines, count, last);
        }
        bool keepAlive(std::int64_t, std::int64_t) override { return cancel; }
        void computed() override
        {
            ++ended;
            arraysWhenEnded = run->Diff1.size();
        }
        bool cancel = false, failShowing = false;
        int ended = 0;
        std::size_t arraysWhenEnded = 0;
        const RunVariables *run = nullptr;
    };
    struct Row
    {
        const char *what;
        bool cancel, failShowing;
        const char *message, *status;
    } rows[] = {
        {"cancelled", true, false, "Operation aborted", "Calculations cancelled"},
        {"listing beyond the memory", false, true, "Out of memory", kInProgress},
    };
    setDecimalSeparator('.');
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        RunVariables run;
        Ending hooks('.');
        hooks.run = &run;
        hooks.cancel = row.cancel;
        hooks.failShowing = row.failShowing;
        int plots = 0;
        hooks.plotStep = [&](RunVariables &) { ++plots; };
        EXPECT_EQ(startRun(run, {"0", "10", "100000", "0.001"}, true, hooks), row.message);
        EXPECT_EQ(hooks.statusText, row.status);
        EXPECT_EQ(hooks.ended, 1);
        EXPECT_EQ(hooks.arraysWhenEnded, 100001u); // sized while the computing ended
        EXPECT_EQ(run.Diff1.capacity(), 0u);
        EXPECT_EQ(run.Diff2.capacity(), 0u);
        EXPECT_EQ(plots, 0);
    }
}
