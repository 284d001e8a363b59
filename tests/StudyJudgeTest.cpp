#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "display/StudyPlots.h"
#include "experiments/Precision.h"
#include "experiments/StudyFile.h"
#include "views/StudyWindow.h"

namespace {
// The study of the default formulas in every precision, the selectors
// judged at 11 points.
void tickEveryPrecision(StudyWindow &window)
{
    window.selectorIntervalsField->setText(QStringLiteral("10"));
    for (int row = 0; row < window.precisionList->count(); ++row)
        window.precisionList->item(row)->setCheckState(Qt::Checked);
    window.recompute();
}
} // namespace

// The curve the selectors judge by default: binary64 when it is computed,
// else the most precise format below binary128, else the first curve.
TEST(StudyJudge, DefaultCurveByPrecision)
{
    const TestFunction sin = *TestFunction::parse("sin");
    struct Row
    {
        std::vector<Precision> precisions;
        Precision judged;
    };
    const Row rows[] = {
        {{Precision::Binary16, Precision::Binary32, Precision::Binary64, Precision::X87,
          Precision::Extended, Precision::Binary128},
         Precision::Binary64},
        {{Precision::Binary16, Precision::Binary32, Precision::Binary128}, Precision::Binary32},
        {{Precision::X87, Precision::Extended}, Precision::Extended},
        {{Precision::Binary128}, Precision::Binary128},
    };
    for (const Row &row : rows) {
        StudyChoice choice;
        choice.formulas = {FormulaId::Central, FormulaId::Forward};
        choice.derivatives.set(2, false);
        choice.precisions = row.precisions;
        const StudyExperiments chosen = studyExperiments(sin, choice);
        const int c = judgedCurve(chosen, "");
        ASSERT_GE(c, 0);
        EXPECT_EQ(chosen.experiments[std::size_t(c)].precision, row.judged)
            << precisionInfo(row.judged).name;
        // The first formula's curve of that precision.
        EXPECT_EQ(chosen.experiments[std::size_t(c)].formula->id,
                  chosen.experiments.front().formula->id);
        // A curve chosen by name is judged while it is computed.
        EXPECT_EQ(judgedCurve(chosen, chosen.names.back()), int(chosen.names.size()) - 1);
        EXPECT_EQ(judgedCurve(chosen, "no such curve"), c);
    }
    EXPECT_EQ(judgedCurve(StudyExperiments{}, ""), -1);
}

// In the window the judge list offers "automatic" and every computed curve;
// choosing one judges the selectors on it, and it stays chosen while the
// curves change around it.
TEST(StudyJudge, ChosenInTheWindow)
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    tickEveryPrecision(window);
    ASSERT_EQ(window.judgeBox->count(), int(window.curves().chosen.names.size()) + 1);
    EXPECT_EQ(window.judgeBox->currentIndex(), 0);
    EXPECT_EQ(window.selectorCurves().experimentName, "f\u2032 central, binary64");
    EXPECT_EQ(window.judgeBox->itemText(0).toStdString(), "automatic (f\u2032 central, binary64)");

    const int binary32 = window.judgeBox->findText(QStringLiteral("f\u2032 central, binary32"));
    ASSERT_GT(binary32, 0);
    window.judgeBox->setCurrentIndex(binary32);
    emit window.judgeBox->activated(binary32);
    EXPECT_EQ(window.selectorCurves().experimentName, "f\u2032 central, binary32");

    window.xField->setText(QStringLiteral("2"));
    window.recompute();
    EXPECT_EQ(window.judgeBox->currentText().toStdString(), "f\u2032 central, binary32");
    EXPECT_EQ(window.selectorCurves().experimentName, "f\u2032 central, binary32");

    emit window.judgeBox->activated(0);
    EXPECT_EQ(window.selectorCurves().experimentName, "f\u2032 central, binary64");
}

// The judged curve and the presentation size go into the window's study
// (what a study file keeps) and come back from it.
TEST(StudyJudge, KeptInTheStudy)
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    tickEveryPrecision(window);
    const int binary32 = window.judgeBox->findText(QStringLiteral("f\u2032 central, binary32"));
    ASSERT_GT(binary32, 0);
    emit window.judgeBox->activated(binary32);
    window.setPresentationScale(1.5);
    StudyFile study = window.study();
    EXPECT_EQ(study.judged, "central/binary32");
    EXPECT_EQ(study.presentationScale, 1.5);

    StudyWindow other{1, 1E-3, 0, 10, '.'};
    study.presentationScale = 1.25;
    ASSERT_TRUE(other.loadStudy(study));
    EXPECT_EQ(other.presentationScale(), 1.25);
    EXPECT_EQ(other.judgeBox->currentText().toStdString(), "f\u2032 central, binary32");
    EXPECT_EQ(other.selectorCurves().experimentName, "f\u2032 central, binary32");
    other.setPresentationScale(1);
}
