// The derivatives f''' to f^(6): the table's central rows against the
// typed stencils' exact weights, their slopes in a sweep over h, the exact
// derivatives they are measured against, a study file that chooses them,
// the batch's --derivative 4 and the window with f''' ticked.
#include <QCheckBox>
#include <QListWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "InProcessBatch.h"
#include "compute/Sweep.h"
#include "experiments/Experiment.h"
#include "experiments/Quad.h"
#include "experiments/Stencil.h"
#include "experiments/Study.h"
#include "experiments/StudyFile.h"
#include "experiments/TestFunction.h"
#include "views/StudyWindow.h"

namespace {
using ::testing::HasSubstr;
using ::testing::Not;

// The rows of the higher derivatives: each derivative's central row.
const FormulaId kHigherRows[] = {FormulaId::Central3, FormulaId::Central4, FormulaId::Central5,
                                 FormulaId::Central6};

const Formula &row(FormulaId id)
{
    return formulas()[std::size_t(id)];
}

// Each row's stencil is the typed stencil of its offsets: the same exact
// weights, order, constant and sum of |w| by Fornberg's algorithm, and its
// quotient is the canonical one, so that typing its offsets computes the
// same bits.
TEST(HigherDerivatives, RowsAreTheirOffsetsStencils)
{
    for (const FormulaId id : kHigherRows) {
        const Formula &formula = row(id);
        SCOPED_TRACE(std::string(formula.name));
        EXPECT_EQ(formulaRowFault(formulaRows()[std::size_t(id)]), "");
        std::vector<Rational> offsets;
        for (const StencilPoint &point : formula.stencil)
            offsets.push_back(Rational(std::int64_t(point.offset)));
        // Zero weights are left out of a row's stencil: f'''s centre.
        if (formula.derivative % 2 == 1)
            offsets.insert(offsets.begin() + std::ptrdiff_t(offsets.size() / 2), Rational(0));
        const auto typed = stencilWeights(offsets, formula.derivative);
        ASSERT_TRUE(typed) << typed.error();
        std::size_t at = 0;
        for (std::size_t i = 0; i < typed->offsets.size(); ++i) {
            if (typed->weights[i] == 0)
                continue;
            ASSERT_LT(at, formula.stencil.size());
            EXPECT_EQ(typed->weights[i], formula.stencil[at].exactWeight) << i;
            EXPECT_EQ(typed->weights[i].toDouble(), formula.stencil[at].weight) << i;
            ++at;
        }
        EXPECT_EQ(at, formula.stencil.size());
        EXPECT_EQ(typed->order, formula.order);
        EXPECT_EQ(typed->truncationConstant.toDouble(), formula.truncationConstant);
        EXPECT_EQ(typed->absWeightSum.toDouble(), formula.absWeightSum);
        const auto quotient = stencilQuotient(*typed);
        ASSERT_TRUE(quotient) << quotient.error();
        EXPECT_EQ(quotient->text, formula.quotientText);
        const auto stencil = stencilFormula(offsets, formula.derivative);
        ASSERT_TRUE(stencil) << stencil.error();
        EXPECT_EQ((*stencil)->quotient.size(), formula.quotient.size());
    }
}

// The exact derivatives of orders 3 to 6 the curves are measured against:
// sin and exp at several x against their closed forms in binary128.
TEST(HigherDerivatives, ReferenceIsTheClosedForm)
{
    const struct
    {
        const char *function;
        __float128 (*closed)(int d, __float128 x);
    } rows[] = {
        {"sin",
         [](int d, __float128 x) {
             const __float128 s = sinq(x), c = cosq(x);
             const __float128 cycle[] = {s, c, -s, -c};
             return cycle[d % 4];
         }},
        {"exp", [](int, __float128 x) { return expq(x); }},
    };
    for (const auto &function : rows)
        for (const FormulaId id : kHigherRows)
            for (const double x : {-2.5, 0.0, 0.5, 1.0, 3.0}) {
                const Formula &formula = row(id);
                SCOPED_TRACE(std::string(function.function) + " " + std::string(formula.name) +
                             " x = " + std::to_string(x));
                const Experiment experiment{*TestFunction::parse(function.function), &formula,
                                            Precision::Binary128, false};
                const Reference exact = reference(experiment, x);
                ASSERT_FALSE(exact.failed) << exact.reason;
                const __float128 closed = function.closed(formula.derivative, x);
                EXPECT_LE(double(fabsq(exact.g.hi + exact.g.lo - closed)),
                          1E-32 * std::max(1.0, double(fabsq(closed))));
            }
}

// The error of each row falls as h^2 over the truncation range: the fitted
// slope of sin at x = 1 is within 0.1 of 2 in binary128 and in binary64.
// In binary64 the range shrinks with the order (round-off eps / h^d against
// h^2 leaves f^(6) only h from about 0.02 to 0.1), but it still holds
// enough widths for the fit.
TEST(HigherDerivatives, SlopeIsTheOrder)
{
    const TestFunction sine = *TestFunction::parse("sin");
    const std::vector<double> widths = meshWidths(1E-6, 1, 400);
    const struct
    {
        FormulaId id;
        Precision precision;
    } rows[] = {
        {FormulaId::Central3, Precision::Binary128}, {FormulaId::Central4, Precision::Binary128},
        {FormulaId::Central5, Precision::Binary128}, {FormulaId::Central6, Precision::Binary128},
        {FormulaId::Central3, Precision::Binary64},  {FormulaId::Central4, Precision::Binary64},
        {FormulaId::Central5, Precision::Binary64},  {FormulaId::Central6, Precision::Binary64},
    };
    for (const auto &r : rows) {
        const Formula &formula = row(r.id);
        SCOPED_TRACE(std::string(formula.name) + " " +
                     std::string(precisionInfo(r.precision).name));
        const Experiment experiment{sine, &formula, r.precision, false};
        const std::vector<StudyCurve> curves = sweepOverH({experiment}, 1, widths);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].failures, 0);
        const CurveFigures figures = curveFigures(experiment, 1, curves[0]);
        ASSERT_TRUE(figures.slope);
        EXPECT_NEAR(figures.slope->slope, formula.order, 0.1);
        ASSERT_TRUE(figures.modelH);
        // The best h measured lies within a decade of the models' optimum.
        EXPECT_LT(std::fabs(std::log10(figures.best.h / *figures.modelH)), 1.0);
    }
}

// A study of f''' and f^(5) writes their formulas' keys and no others of
// the higher orders, reads back to the same study and writes the same
// text again; a study of f' and f'' has no key of a higher order.
TEST(HigherDerivatives, StudyFileRoundTrip)
{
    StudyFile study;
    study.choice.derivatives = {3, 5};
    study.choice.formulas = {FormulaId::Central5, FormulaId::Central, FormulaId::Central3};
    study.choice.precisions = {Precision::Binary64, Precision::Binary128};
    StudyChoice kept;
    kept.derivatives = {4};
    kept.formulas = {FormulaId::Central4, FormulaId::Central6};
    study.kept = {kept};
    const std::string text = studyFileText(study);
    EXPECT_THAT(text, HasSubstr("  \"derivatives\": [3, 5],\n"
                                "  \"formulas1\": [\"central\"],\n"
                                "  \"formulas2\": [],\n"
                                "  \"formulas3\": [\"central3\"],\n"
                                "  \"formulas5\": [\"central5\"],\n"));
    EXPECT_THAT(text, HasSubstr("      \"formulas4\": [\"central4\"],\n"
                                "      \"formulas6\": [\"central6\"],\n"));
    EXPECT_THAT(text, Not(HasSubstr("\n  \"formulas4\"")));
    const auto read = readStudyFile(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->choice.derivatives, (DerivativeSet{3, 5}));
    // Read back in the order of the keys: by derivative.
    EXPECT_EQ(
        read->choice.formulas,
        (std::vector<FormulaId>{FormulaId::Central, FormulaId::Central3, FormulaId::Central5}));
    EXPECT_EQ(read->kept.at(0), kept);
    EXPECT_EQ(studyFileText(*read), text);

    const std::string plain = studyFileText(StudyFile{});
    for (const char *key : {"formulas3", "formulas4", "formulas5", "formulas6"})
        EXPECT_THAT(plain, Not(HasSubstr(key)));
}

// slopewise-batch --derivative 4 takes the f'''' central row by default:
// its summary line names it and states slope 2 in binary128; an unknown
// order is refused.
TEST(HigherDerivatives, BatchDerivative4Summary)
{
    const inprocess::Outcome outcome =
        inprocess::runArgs({"--sweep-h", "1", "--h-from", "1e-6", "--derivative", "4",
                            "--precision", "binary128", "--summary"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    std::vector<std::string> cells;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');)
                cells.push_back(cell);
            break;
        }
    ASSERT_GE(cells.size(), 7u) << outcome.out;
    EXPECT_EQ(cells[0], "central4/binary128");
    EXPECT_NEAR(std::stod(cells[5]), 2, 0.1) << outcome.out;
    EXPECT_EQ(cells[6], "no");

    for (const char *order : {"0", "7", "3.0"}) {
        SCOPED_TRACE(order);
        const inprocess::Outcome refused =
            inprocess::runArgs({"--sweep-h", "1", "--derivative", order});
        EXPECT_EQ(refused.status, kExitBadOption);
        EXPECT_THAT(
            refused.err,
            HasSubstr(std::string("option '--derivative' needs 1 to 6, not '") + order + "'"));
    }
    const inprocess::Outcome wrong =
        inprocess::runArgs({"--sweep-h", "1", "--derivative", "3", "--formula", "central"});
    EXPECT_EQ(wrong.status, kExitBadOption);
    EXPECT_THAT(wrong.err, HasSubstr("unknown formula 'central' for derivative 3 (known: "
                                     "central3)"));
    const inprocess::Outcome stencil =
        inprocess::runArgs({"--sweep-h", "1", "--derivative", "5", "--stencil", "-2,-1,0,1,2"});
    EXPECT_EQ(stencil.status, kExitBadOption);
    EXPECT_THAT(stencil.err, HasSubstr("5 points cannot give f^(5): it needs 6"));
}

// Ticking f''' lists its formulas; ticking its central row in the window
// computes that curve: its
// legend names the derivative with the window's primes, and its errors are
// the h^2 curve of sin''' = -cos (below 1E-4 somewhere in x87).
TEST(HigherDerivatives, WindowComputesThirdDerivative)
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    ASSERT_EQ(window.derivativeBoxes.size(), 6u);
    EXPECT_FALSE(window.derivativeBoxes[2]->isChecked());
    QListWidgetItem *central3 = nullptr;
    for (int r = 0; r < window.formulaList->count(); ++r)
        if (window.formulaList->item(r)->text() == QStringLiteral("f\u2034 central3"))
            central3 = window.formulaList->item(r);
    ASSERT_NE(central3, nullptr);
    // Listed only while f''' is ticked.
    EXPECT_TRUE(central3->isHidden());
    EXPECT_FALSE(central3->flags() & Qt::ItemIsEnabled);
    const int listHeight = window.formulaList->maximumHeight();
    window.derivativeBoxes[2]->setChecked(true);
    EXPECT_FALSE(central3->isHidden());
    EXPECT_TRUE(central3->flags() & Qt::ItemIsEnabled);
    EXPECT_GT(window.formulaList->maximumHeight(), listHeight);
    central3->setCheckState(Qt::Checked);
    const StudyCurves &curves = window.curves();
    ASSERT_EQ(curves.chosen.names.size(), 3u);
    EXPECT_EQ(curves.chosen.names[2], "f\u2034 central3, x87");
    EXPECT_EQ(curves.chosen.columns[2], "central3/x87");
    ASSERT_EQ(curves.overH.size(), 3u);
    const auto &points = curves.overH[2].points;
    ASSERT_FALSE(points.empty());
    double least = INFINITY;
    for (const CurvePoint &point : points)
        if (!point.failed)
            least = std::min(least, static_cast<double>(point.error));
    EXPECT_LT(least, 1E-4);
    ASSERT_TRUE(window.choice());
    EXPECT_EQ(window.choice()->derivatives, (DerivativeSet{1, 2, 3}));
}
} // namespace
