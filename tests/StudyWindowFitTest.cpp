#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "StudyChoices.h"
#include "display/StudyFigure.h"
#include "views/StudyControls.h"
#include "views/StudyWindow.h"

namespace {
struct Study
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};

    std::vector<QWidget *> panelControls() const
    {
        return {window.functionBox,    window.firstDerivative, window.secondDerivative,
                window.formulaList,    window.precisionList,   window.xField,
                window.hField,         window.hFromField,      window.hToField,
                window.hPointsField,   window.x0Field,         window.x1Field,
                window.relativeBox,    window.modelsBox,       window.keepButton,
                window.clearKeptButton};
    }

    // Every f' formula in every precision: 42 curves.
    void tick42Curves() { tickAllFirstDerivativeCurves(window); }

    void showAt(int width, int height)
    {
        window.resize(width, height);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }
};

QScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    return nullptr;
}
} // namespace

// At 1000 x 700 every control of the panel can be scrolled into view and
// is reached by Tab from the function box; each of the three plots keeps a
// plot area (its legend still takes most of the width at this size), and
// one plot shown alone takes the height of all three.
TEST(StudyWindowFit, EveryControlIsReachableAt1000x700)
{
    Study study;
    const QSize least = study.window.minimumSizeHint();
    EXPECT_LE(least.width(), 1000);
    EXPECT_LE(least.height(), 700);
    study.showAt(1000, 700);
    EXPECT_EQ(study.window.size(), QSize(1000, 700));

    QScrollArea *panel = scrollAreaOf(study.window.keepButton);
    ASSERT_NE(panel, nullptr);
    std::vector<QWidget *> chain;
    for (QWidget *at = study.window.functionBox->lineEdit()->nextInFocusChain();
         at != study.window.functionBox->lineEdit() && chain.size() < 200;
         at = at->nextInFocusChain())
        chain.push_back(at);
    for (QWidget *control : study.panelControls()) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        panel->ensureWidgetVisible(control, 0, 0);
        QApplication::processEvents();
        const QRect shown(control->mapTo(panel->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(panel->viewport()->rect().contains(shown))
            << "at " << shown.y() << ", height " << shown.height() << " in a viewport of "
            << panel->viewport()->height();
        EXPECT_TRUE(control == study.window.functionBox ||
                    std::find(chain.begin(), chain.end(), control) != chain.end())
            << "Tab never reaches it";
    }
    for (QWidget *control : {static_cast<QWidget *>(study.window.selectorList),
                             static_cast<QWidget *>(study.window.selectorIntervalsField),
                             static_cast<QWidget *>(study.window.plotChooser)}) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(study.window.rect().contains(
            QRect(control->mapTo(&study.window, QPoint(0, 0)), control->size())));
    }

    const int allThree = study.window.hPlot->height();
    for (StudyPlot *plot : {study.window.hPlot, study.window.xPlot, study.window.selectorPlot}) {
        SCOPED_TRACE(plot->accessibleName().toStdString());
        const QRectF area = figurePlotArea(plot->figure(), QSizeF(plot->size()));
        EXPECT_GE(area.height(), 60) << "plot " << plot->width() << " x " << plot->height();
        EXPECT_GT(area.width(), 0) << "plot " << plot->width() << " x " << plot->height();
    }
    study.window.plotChooser->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_FALSE(study.window.xPlot->isVisible());
    EXPECT_FALSE(study.window.selectorPlot->isVisible());
    EXPECT_GT(study.window.hPlot->height(), 2 * allThree);
}

// Moving the read-out over 42 curves fills it with a long text: the window
// keeps its width, the text is whole in the label and its tooltip.
TEST(StudyWindowFit, TheReadoutNeverWidensTheWindow)
{
    Study study;
    study.tick42Curves();
    ASSERT_EQ(study.window.curves().overH.size(), 42u);
    study.showAt(1280, 800);
    const int width = study.window.width();
    study.window.hPlot->setFocus();
    study.window.hPlot->setReadoutIndex(200);
    QApplication::processEvents();
    const QString text = study.window.readout->text();
    EXPECT_GT(study.window.readout->fontMetrics().horizontalAdvance(text), width);
    EXPECT_EQ(study.window.readout->toolTip(), text);
    EXPECT_EQ(study.window.width(), width);
    EXPECT_LE(study.window.readout->width(), width);
}

// A message under the function appears in room kept for it: the controls
// below stay where they were.
TEST(StudyWindowFit, AMessageMovesNoControl)
{
    Study study;
    study.showAt(1000, 700);
    const auto places = [&] {
        std::vector<QPoint> at;
        for (QWidget *control : study.panelControls())
            at.push_back(control->mapTo(&study.window, QPoint(0, 0)));
        return at;
    };
    const std::vector<QPoint> before = places();
    study.window.functionBox->setEditText(QStringLiteral("sin("));
    study.window.recompute();
    QApplication::processEvents();
    EXPECT_TRUE(study.window.functionProblem->isVisible());
    EXPECT_EQ(study.window.functionProblem->text(), "Missing operand at position 5");
    EXPECT_EQ(places(), before);
}

// A field that cannot be computed is marked with its reason, and the plots
// say that they show the last valid study and why, until it is mended.
TEST(StudyWindowFit, PlotsSayWhenTheyShowTheLastValidStudy)
{
    struct Row
    {
        QLineEdit *StudyWindow::*field;
        const char *text;
        const char *reason;
    };
    const Row rows[] = {
        {&StudyWindow::selectorIntervalsField, "0",
         "N along x must be a whole number from 1 to 100000"},
        {&StudyWindow::hPointsField, "100001",
         "Number of h must be a whole number from 2 to 100000"},
        // Two curves of 600000 h are more points than a study computes.
        {&StudyWindow::hPointsField, "600000",
         "Number of h must be a whole number from 2 to 100000"},
        {&StudyWindow::hPointsField, "90000", ""},
        {&StudyWindow::hToField, "1E-20", "h to must be a number above h from"},
        {&StudyWindow::xField, "one", "x must be a number"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        Study study;
        const std::vector<CurvePoint> before = study.window.curves().overH[0].points;
        QLineEdit *field = study.window.*row.field;
        const QString good = field->text();
        field->setText(QString::fromLatin1(row.text));
        emit field->editingFinished();
        const std::string expected =
            *row.reason ? std::string("showing the last valid study: ") + row.reason : "";
        for (StudyPlot *plot : {study.window.hPlot, study.window.xPlot, study.window.selectorPlot})
            EXPECT_EQ(plot->notice().toStdString(), expected);
        if (!*row.reason)
            continue;
        EXPECT_EQ(field->toolTip().toStdString(), row.reason);
        EXPECT_EQ(study.window.curves().overH[0].points.size(), before.size());
        field->setText(good);
        emit field->editingFinished();
        EXPECT_TRUE(study.window.hPlot->notice().isEmpty());
    }
}

// The most points of a study: 42 curves of 100000 h are refused with the
// number of h they may have.
TEST(StudyWindowFit, TheStudysSizeIsBounded)
{
    Study study;
    study.tick42Curves();
    study.window.hPointsField->setText(QStringLiteral("100000"));
    emit study.window.hPointsField->editingFinished();
    EXPECT_EQ(study.window.hPlot->notice().toStdString(),
              "showing the last valid study: Number of h: 42 curves of 100000 h are more than "
              "1000000 points; at most 23809 h for 42 curves");
    EXPECT_EQ(study.window.curves().choice.hPoints, 400);
}

// A pasted expression is taken whole beyond the edit's usual 32767
// characters; one longer than the longest expression is refused whole, the
// field keeping its text.
TEST(StudyWindowFit, APasteIsTakenWholeOrRefused)
{
    Study study;
    QLineEdit *edit = study.window.functionBox->lineEdit();
    QString sum = QStringLiteral("x");
    while (sum.size() < 40000)
        sum += QStringLiteral("+x");
    edit->clear();
    QApplication::clipboard()->setText(sum);
    edit->paste();
    EXPECT_EQ(edit->text().size(), sum.size());
    EXPECT_TRUE(study.window.functionProblem->isHidden());

    study.window.functionBox->setEditText(QStringLiteral("cos"));
    study.window.recompute();
    edit->selectAll();
    QApplication::clipboard()->setText(QString(StudyControls::kMaxExpressionLength + 10, u'x'));
    edit->paste();
    EXPECT_EQ(edit->text(), "cos");
    EXPECT_FALSE(study.window.functionProblem->isHidden());
    EXPECT_EQ(study.window.functionProblem->text().toStdString(),
              "Not taken: an expression of more than 65536 characters (the field keeps its "
              "text)");
    study.window.recompute();
    EXPECT_EQ(study.window.curves().caption, "cos x");
}

// The formulas of a derivative that is not ticked are greyed, their ticks
// kept; ticking the derivative enables them again.
TEST(StudyWindowFit, FormulasOfAnUntickedDerivativeAreGreyed)
{
    Study study;
    const auto enabled = [&](const QString &name) {
        for (int row = 0; row < study.window.formulaList->count(); ++row)
            if (study.window.formulaList->item(row)->text() == name)
                return bool(study.window.formulaList->item(row)->flags() & Qt::ItemIsEnabled);
        ADD_FAILURE() << "no formula " << name.toStdString();
        return false;
    };
    const QString second = QStringLiteral("f\u2033 three-point"),
                  first = QStringLiteral("f\u2032 central");
    EXPECT_TRUE(enabled(second));
    study.window.secondDerivative->setChecked(false);
    EXPECT_FALSE(enabled(second));
    EXPECT_TRUE(enabled(first));
    EXPECT_EQ(study.window.curves().chosen.names, std::vector<std::string>{"f\u2032 central, x87"});
    study.window.firstDerivative->setChecked(false);
    EXPECT_FALSE(enabled(first));
    study.window.secondDerivative->setChecked(true);
    EXPECT_TRUE(enabled(second));
    EXPECT_EQ(study.window.curves().chosen.names,
              std::vector<std::string>{"f\u2033 three-point, x87"});
}
