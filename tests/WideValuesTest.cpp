// D and errors beyond the Double range: exp(1000*x) at x = 1 (e^1000 is
// about 1.97E434) computes in extended and binary128, its data carries each
// format's own digits with "." in any locale, and its figure draws the
// curve where the errors lie.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "InProcessBatch.h"
#include "compute/Sweep.h"
#include "display/FigureNumber.h"
#include "display/StudyPlots.h"
#include "experiments/Experiment.h"
#include "experiments/NoiseEstimate.h"
#include "experiments/Quad.h"
#include "experiments/RichardsonTable.h"

namespace {
// The widths --h-points 3 gives from 1E-16 to 1.
const std::vector<double> kWidths = meshWidths(1E-16, 1, 3);

Experiment wideExperiment(Precision precision, bool relative)
{
    const auto function = TestFunction::parse("exp(1000*x)");
    EXPECT_TRUE(bool(function));
    return {*function, formulaByName("central", 1), precision, relative};
}

// The significant digits of a number text: those before its exponent,
// leading zeros not counted.
int significantDigits(const std::string &text)
{
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    int digits = 0;
    bool leading = true;
    for (const char c : mantissa)
        if (c >= '0' && c <= '9') {
            leading = leading && c == '0';
            digits += leading ? 0 : 1;
        }
    return digits;
}

WideReal readWide(const std::string &text)
{
    return strtoflt128(text.c_str(), nullptr);
}

std::vector<std::vector<std::string>> tableCells(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// A text read back in a format: the nearest extended or binary128 value.
WideReal readExtended(const std::string &text)
{
    return std::strtold(text.c_str(), nullptr);
}

struct WideFormat
{
    Precision precision;
    int digits;
    WideReal (*read)(const std::string &);
};

const WideFormat kWideFormats[] = {{Precision::Extended, 21, readExtended},
                                   {Precision::Binary128, 36, readWide}};

// A value's text in its format: at most the format's digits (trailing zeros
// are left out, as a Double's 17 digits leave them), and they give it back.
void expectFormatText(const WideFormat &format, const std::string &text, WideReal value)
{
    SCOPED_TRACE(text);
    EXPECT_LE(significantDigits(text), format.digits);
    EXPECT_GT(significantDigits(text), format.digits - 3);
    EXPECT_TRUE(format.read(text) == value);
}

// Every point computes: D is the format's own D (beyond the Double range at
// h = 1), its text with the format's digits reads back to it, and the
// error, relative or absolute, is finite.
TEST(WideValues, PointsBeyondTheDoubleRangeCompute)
{
    for (const WideFormat &format : kWideFormats)
        for (const bool relative : {true, false}) {
            SCOPED_TRACE(std::string(precisionInfo(format.precision).name) +
                         (relative ? " relative" : " absolute"));
            const Experiment e = wideExperiment(format.precision, relative);
            for (const double h : kWidths) {
                SCOPED_TRACE("h = " + std::to_string(h));
                const PointError point = pointError(e, 1, h);
                ASSERT_FALSE(point.failed) << failureReasonText(point.reason);
                const std::optional<WideReal> own = differenceValue(e, 1, h);
                ASSERT_TRUE(own.has_value());
                EXPECT_TRUE(point.D == *own);
                EXPECT_TRUE(point.D > DBL_MAX);
                expectFormatText(format, wideText(point.D, format.digits), point.D);
                EXPECT_TRUE(wideFinite(point.error) && point.error > 0);
            }
        }
}

// The batch command of the sweep: no point fails, each column's errors have
// their format's digits and are the engine's errors; the absolute errors
// (near 1E418 to 1E868) too.
TEST(WideValues, BatchSweepWritesEachFormatsDigits)
{
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        std::vector<std::string> args{
            "--sweep-h",          "1",          "--function", "exp(1000*x)", "--precision",
            "extended,binary128", "--h-points", "3"};
        if (relative)
            args.push_back("--relative");
        const inprocess::Outcome run = inprocess::runArgs(args);
        EXPECT_EQ(run.status, kExitDone) << run.err;
        EXPECT_EQ(run.err, "");
        const auto rows = tableCells(run.out);
        ASSERT_EQ(rows.size(), 1 + kWidths.size()) << run.out;
        EXPECT_EQ(rows[0],
                  (std::vector<std::string>{"h", "central/extended", "central/binary128"}));
        for (std::size_t k = 0; k < kWidths.size(); ++k) {
            const std::vector<std::string> &cells = rows[k + 1];
            ASSERT_EQ(cells.size(), 3u);
            for (std::size_t c = 0; c < 2; ++c) {
                const WideFormat &format = kWideFormats[c];
                const PointError point =
                    pointError(wideExperiment(format.precision, relative), 1, kWidths[k]);
                expectFormatText(format, cells[c + 1], point.error);
            }
        }
    }
}

// A German locale, with its decimal comma, compiled into a folder of the
// test's own (for LOCPATH); empty when it cannot be made.
QString germanLocales(const QTemporaryDir &folder)
{
    return folder.isValid() && QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8",
                                                               folder.filePath("de_DE.UTF-8")}) == 0
               ? folder.path()
               : QString();
}

// A German locale writes its numbers with ",": the wide digits keep ".",
// in the batch and in a thread of the window (Qt sets the user's locale)
// that uses the locale.
TEST(WideValues, CommaLocaleKeepsThePoint)
{
    QTemporaryDir folder;
    const QString locales = germanLocales(folder);
    if (locales.isEmpty())
        GTEST_SKIP() << "localedef could not make de_DE.UTF-8";
    {
        const QByteArray path = locales.toLocal8Bit();
        setenv("LOCPATH", path.constData(), 1);
        const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(nullptr));
        unsetenv("LOCPATH");
        ASSERT_NE(german, locale_t(nullptr));
        // Read before the locale is used: strtoflt128 honours its comma.
        const WideReal large = strtoflt128("-2.25e500", nullptr);
        const locale_t before = uselocale(german);
        const std::string comma = localeconv()->decimal_point;
        const std::string extended = wideText(1.5, 21), quad = wideText(-2.25, 36);
        const std::string beyond = wideText(large, 36);
        uselocale(before);
        freelocale(german);
        EXPECT_EQ(comma, ",");
        EXPECT_EQ(extended, "1.5");
        EXPECT_EQ(quad, "-2.25");
        EXPECT_EQ(beyond, "-2.2499999999999999999999999999999999e+500");
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", folder.path());
    env.insert("LC_ALL", "de_DE.UTF-8");
    env.insert("LOCPATH", locales);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(SLOPEWISE_BATCH_PROGRAM),
                  {"--sweep-h", "1", "--function", "exp(1000*x)", "--precision",
                   "extended,binary128", "--h-points", "3", "--relative"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), kExitDone);
    const std::string out = process.readAllStandardOutput().toStdString();
    const auto rows = tableCells(out);
    ASSERT_EQ(rows.size(), 1 + kWidths.size()) << out;
    for (std::size_t k = 1; k < rows.size(); ++k)
        for (std::size_t c = 1; c < rows[k].size(); ++c) {
            SCOPED_TRACE(rows[k][c]);
            EXPECT_EQ(rows[k][c].find(','), std::string::npos);
            EXPECT_GT(significantDigits(rows[k][c]), kWideFormats[c - 1].digits - 3);
        }
}

// The read-out's three digits of a value beyond the Double range, as of
// one inside it.
TEST(WideValues, FigureNumbersBeyondTheDoubleRange)
{
    const struct
    {
        WideReal value;
        char separator;
        const char *text;
    } rows[] = {
        {static_cast<WideReal>(1.5), '.', "1.5"}, // inside: figureNumber's own text
        {static_cast<WideReal>(1.8E-8), ',', "1,8E-8"},
        {strtoflt128("1.97007e434", nullptr), '.', "1.97E434"}, // beyond the largest Double
        {strtoflt128("1.97007e434", nullptr), ',', "1,97E434"},
        {strtoflt128("-3e400", nullptr), '.', "-3E400"},
        {strtoflt128("1.2345e-400", nullptr), '.', "1.23E-400"}, // below the smallest Double
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(wideFigureNumber(row.value, row.separator), row.text);
    }
}

// The "Error against h" figure of the absolute errors in binary128 draws
// its curve across the plot (errors from about 1E415 to 1E868), not an
// empty plot.
TEST(WideValues, FigureDrawsTheCurveBeyondTheDoubleRange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string svg = folder.filePath("wide.svg").toStdString();
    const inprocess::Outcome run = inprocess::runArgs(
        {"--sweep-h", "1", "--function", "exp(1000*x)", "--precision", "binary128", "--plot", svg});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    const std::string text = inprocess::contents(svg);
    // The curve's group: binary128's dash, dot, dot.
    const std::size_t group = text.find("stroke-dasharray=\"4.5,3,1.5,3,1.5,3\"");
    ASSERT_NE(group, std::string::npos);
    const std::size_t end = text.find("</g>", group);
    const std::size_t points = text.find("points=\"", group);
    ASSERT_LT(points, end);
    std::istringstream pairs(text.substr(points + 8, text.find('"', points + 8) - points - 8));
    std::vector<double> ys;
    for (std::string pair; pairs >> pair;)
        ys.push_back(std::stod(pair.substr(pair.find(',') + 1)));
    // Most of the 400 widths, spread over most of the plot's height.
    EXPECT_GT(ys.size(), 300u);
    const auto [low, high] = std::minmax_element(ys.begin(), ys.end());
    EXPECT_GT(*high - *low, 300);
}

// The study window's read-out at h = 1E-3 names the binary128 error there
// (about 3.3E436: h^2/6 times f''' = 1E9 e^1000) with its three digits, and
// its data the error with 36.
TEST(WideValues, ReadoutAndDataBeyondTheDoubleRange)
{
    const auto function = TestFunction::parse("exp(1000*x)");
    ASSERT_TRUE(bool(function));
    StudyChoice choice;
    choice.function = "exp(1000*x)";
    choice.x = 1;
    choice.formulas = {FormulaId::Central};
    choice.precisions = {Precision::Binary128};
    choice.hFrom = 1E-4;
    choice.hTo = 1E-2;
    choice.hPoints = 3;
    const StudyCurves now = computeStudy(*function, choice);
    ASSERT_EQ(now.overH.size(), 1u);
    const CurvePoint &point = now.overH[0].points[1];
    ASSERT_FALSE(point.failed);
    ASSERT_TRUE(point.error > DBL_MAX);
    const Figure figure = studyHFigure(now, {}, std::nullopt, ',');
    const std::string readout = studyReadout(figure, 1, ',');
    const std::string three = wideFigureNumber(point.error, ',');
    EXPECT_EQ(three.substr(three.find('E')), "E436");
    EXPECT_NE(readout.find(" " + three), std::string::npos) << readout;
    const std::string csv = studyCsv(figure);
    EXPECT_NE(csv.find(',' + wideText(point.error, 36) + '\n'), std::string::npos) << csv;
}

// The Richardson table of exp(1000*x) in each wide format: every entry
// computes, its first column is the sweep's error bit for bit, and its text
// gives each error with the format's digits.
TEST(WideValues, RichardsonTableBeyondTheDoubleRange)
{
    for (const WideFormat &format : kWideFormats) {
        SCOPED_TRACE(std::string(precisionInfo(format.precision).name));
        const Experiment e = wideExperiment(format.precision, false);
        const RichardsonTable table = richardsonTable(e, 1, 1E-3, 4);
        ASSERT_EQ(table.rows.size(), 4u);
        const auto lines = tableCells(richardsonText(table, '\t'));
        ASSERT_EQ(lines.size(), 5u);
        for (std::size_t k = 0; k < table.rows.size(); ++k) {
            EXPECT_TRUE(table.rows[k][0].error == pointError(e, 1, table.widths[k]).error);
            ASSERT_GE(lines[k + 1].size(), k + 2);
            for (std::size_t j = 0; j <= k; ++j) {
                const RichardsonCell &cell = table.rows[k][j];
                ASSERT_FALSE(cell.failed) << k << ", " << j;
                EXPECT_TRUE(cell.value > DBL_MAX);
                expectFormatText(format, lines[k + 1][j + 1], cell.error);
            }
        }
    }
}
// The noise of values near e^1000 is near |f| eps (about 1.9E400 in
// binary128): measured and written as a number, not as infinity.
TEST(WideValues, NoiseBeyondTheDoubleRangeIsANumber)
{
    const NoiseEstimate estimate = estimateNoise(wideExperiment(Precision::Binary128, false), 1);
    ASSERT_TRUE(estimate.noise.has_value());
    EXPECT_GT(*estimate.noise, 1E398L);
    EXPECT_LT(*estimate.noise, 1E402L);
    const inprocess::Outcome run =
        inprocess::runArgs({"--sweep-h", "1", "--function", "exp(1000*x)", "--precision",
                            "binary128", "--noise-estimate"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::vector<std::string>> cells = tableCells(run.out);
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[0][1], "noise");
    EXPECT_TRUE(std::strtold(cells[1][1].c_str(), nullptr) == *estimate.noise) << cells[1][1];
}
// The models of exp(1000*x) lie beyond the Double range as well: their
// optimum and its error are stated, the error near the measured valley.
TEST(WideValues, ModelsBeyondTheDoubleRangeHaveAnOptimum)
{
    for (Precision precision : {Precision::Extended, Precision::Binary128}) {
        SCOPED_TRACE(std::string(precisionInfo(precision).name));
        const ModelTerms terms = models(wideExperiment(precision, false), 1);
        ASSERT_FALSE(terms.failed);
        EXPECT_GT(terms.truncationCoefficient, 1E400L);
        const std::optional<double> h = terms.optimumH();
        const std::optional<long double> error = terms.optimumError();
        ASSERT_TRUE(h && error);
        EXPECT_GT(*error, 1E400L);
        // The model bounds the measured error at its optimum, which lies
        // within two decades below it (a single h of the round-off noise).
        const PointError point = pointError(wideExperiment(precision, false), 1, *h);
        ASSERT_FALSE(point.failed);
        const double below = std::log10(*error) - log10AsDouble(point.error);
        EXPECT_GT(below, -0.3);
        EXPECT_LT(below, 2);
    }
}
// exp(1000*x) changes on a scale of 1E-3: the slope is fitted below it,
// where the leading term describes the error, and comes out as the order.
TEST(WideValues, SlopesAreFittedWhereTheLeadingTermHolds)
{
    const inprocess::Outcome run = inprocess::runArgs(
        {"--sweep-h", "1", "--function", "exp(1000*x)", "--formula", "forward,central,five-point",
         "--precision", "extended,binary128", "--summary"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::vector<std::string>> cells = tableCells(run.out);
    const std::map<std::string, double> order = {{"forward", 1}, {"central", 2}, {"five-point", 4}};
    int rows = 0;
    for (const std::vector<std::string> &row : cells) {
        if (row.size() < 7 || row[0].find('/') == std::string::npos)
            continue;
        SCOPED_TRACE(row[0]);
        ++rows;
        EXPECT_NEAR(std::stod(row[5]), order.at(row[0].substr(0, row[0].find('/'))), 0.1);
    }
    EXPECT_EQ(rows, 6);
}
} // namespace
