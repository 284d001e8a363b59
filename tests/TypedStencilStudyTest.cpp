// Typed stencils in a study: their curves beside the formulas' (named by
// their offsets and derivative), kept in the study file only when there
// are some, and typed in the study window's Stencils field.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "InProcessBatch.h"
#include "display/StudyPlots.h"
#include "experiments/StudyFile.h"
#include "experiments/TestFunction.h"
#include "views/StudyWindow.h"

namespace {
using ::testing::HasSubstr;
using ::testing::Not;

// The offsets -2..2 for f''' are the central3 row's stencil in the same
// order of operations: the typed curve is the row's, bit for bit, in each
// precision; its names tell it by its offsets.
TEST(TypedStencilStudy, CurvesBesideTheRows)
{
    StudyChoice choice;
    choice.x = 1;
    choice.derivatives = {3};
    choice.formulas = {FormulaId::Central3};
    choice.stencils = {"-2,-1,0,1,2"};
    choice.precisions = {Precision::Binary32, Precision::Binary64};
    choice.hPoints = 60;
    EXPECT_EQ(typedStencilsFault(choice), "");
    EXPECT_EQ(studyCurveCount(choice), 4);
    const StudyCurves curves = computeStudy(*TestFunction::parse("sin"), choice);
    EXPECT_EQ(curves.chosen.names,
              (std::vector<std::string>{"f\u2034 central3, binary32", "f\u2034 central3, binary64",
                                        "stencil \u22122\u20262, f\u2034, binary32",
                                        "stencil \u22122\u20262, f\u2034, binary64"}));
    EXPECT_EQ(curves.chosen.columns[2], "stencil(-2,-1,0,1,2)/binary32");
    ASSERT_EQ(curves.overH.size(), 4u);
    for (std::size_t p = 0; p < 2; ++p) {
        const auto &row = curves.overH[p].points, &typed = curves.overH[p + 2].points;
        ASSERT_EQ(row.size(), typed.size());
        for (std::size_t k = 0; k < row.size(); ++k) {
            EXPECT_EQ(row[k].failed, typed[k].failed) << k;
            EXPECT_EQ(std::bit_cast<unsigned __int128>(row[k].error),
                      std::bit_cast<unsigned __int128>(typed[k].error))
                << k;
        }
    }
}

// "stencils" is written after the formulas only when there are some, reads
// back to the same study and text; one that cannot give a ticked derivative
// is refused with its reason.
TEST(TypedStencilStudy, StudyFileKey)
{
    StudyFile study;
    study.choice.derivatives = {1, 2};
    study.choice.stencils = {"-2,-1,0,1,2", "-1,-1/2,0,1/2,1"};
    const std::string text = studyFileText(study);
    EXPECT_THAT(text, HasSubstr("  \"formulas2\": [\"three-point\"],\n"
                                "  \"stencils\": [\"-2,-1,0,1,2\", \"-1,-1/2,0,1/2,1\"],\n"
                                "  \"precisions\""));
    const auto read = readStudyFile(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->choice.stencils, study.choice.stencils);
    EXPECT_EQ(studyFileText(*read), text);
    EXPECT_THAT(studyFileText(StudyFile{}), Not(HasSubstr("stencils")));

    const auto replaced = [&](const std::string &by) {
        std::string bad = text;
        const std::string was = "[\"-2,-1,0,1,2\", \"-1,-1/2,0,1/2,1\"]";
        bad.replace(bad.find(was), was.size(), by);
        return bad;
    };
    const struct
    {
        std::string stencils;
        const char *message;
    } refusals[] = {
        {"[\"0,1\"]", "\"stencils\"[0]: '0,1': 2 points cannot give f^(2): it needs 3"},
        {"[\"-1,0,1\", \"0,x\"]", "\"stencils\"[1]: '0,x': offset 'x' does not read as a number"},
        {"[3]", "\"stencils\"[0]: must be a text"},
        {"\"-1,0,1\"", "\"stencils\": must be a list"},
    };
    for (const auto &row : refusals) {
        SCOPED_TRACE(row.stencils);
        const auto refused = readStudyFile(replaced(row.stencils));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), row.message);
    }
}

// The window's Stencils field: offsets typed with f' and f''' ticked add
// the stencil's curve for each; a stencil that cannot give a ticked
// derivative marks the field with its reason and computes nothing new.
TEST(TypedStencilStudy, WindowField)
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    window.secondDerivative->setChecked(false);
    window.derivativeBoxes[2]->setChecked(true);
    window.stencilField->setText(QStringLiteral("-2,-1,0,1,2"));
    window.recompute();
    EXPECT_EQ(
        window.curves().chosen.names,
        (std::vector<std::string>{"f\u2032 central, x87", "stencil \u22122\u20262, f\u2032, x87",
                                  "stencil \u22122\u20262, f\u2034, x87"}));
    // One stencil for two derivatives: two curves told apart by colour.
    const auto &styles = window.curves().chosen.styles;
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_FALSE(styles[1].colour == styles[2].colour);
    window.stencilField->setText(QStringLiteral("-1,0,1"));
    window.recompute();
    EXPECT_TRUE(window.functionProblem->isVisibleTo(&window));
    EXPECT_EQ(window.functionProblem->text(),
              "Stencil '-1,0,1': 3 points cannot give f^(3): it needs 4");
    EXPECT_EQ(window.stencilField->toolTip(), window.functionProblem->text());
    EXPECT_EQ(window.curves().chosen.names.size(), 3u);
    window.derivativeBoxes[2]->setChecked(false);
    EXPECT_FALSE(window.functionProblem->isVisibleTo(&window));
    EXPECT_EQ(
        window.curves().chosen.names,
        (std::vector<std::string>{"f\u2032 central, x87", "stencil \u22121\u20261, f\u2032, x87"}));
    ASSERT_TRUE(window.choice());
    EXPECT_EQ(window.choice()->stencils, std::vector<std::string>{"-1,0,1"});
}

// The batch takes a study file's stencils as --stencil, and --save-study
// writes its --stencil into the file.
TEST(TypedStencilStudy, BatchStudyFiles)
{
    StudyFile study;
    study.choice.derivatives = {2};
    study.choice.formulas = {FormulaId::ThreePoint2};
    study.choice.stencils = {"-2,-1,0,1,2"};
    const inprocess::Outcome run = inprocess::runArgs(
        {"--study-text", studyFileText(study), "--sweep-h", "1", "--h-points", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("h\tthree-point/x87\tstencil(-2,-1,0,1,2)/x87\n"));

    QTemporaryDir dir;
    const std::string path = dir.filePath("typed.slopewise").toStdString();
    const inprocess::Outcome saved = inprocess::runArgs(
        {"--sweep-h", "1", "--derivative", "3", "--stencil", "-2,-1,0,1,2", "--save-study", path});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const auto file = loadStudyFile(path);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->choice.stencils, std::vector<std::string>{"-2,-1,0,1,2"});
    EXPECT_EQ(file->choice.derivatives, DerivativeSet{3});
}
} // namespace
