// Study > Richardson Table…: the study's curves to choose from, the table
// of the chosen one, a bad field said, copy and CSV the engine's text.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "display/FigureNumber.h"
#include "views/RichardsonDialog.h"
#include "views/StudyWindow.h"

// One dialog goes through the whole check: the study's two curves fill its list, the central one
// is chosen, and the cells, the clipboard and the saved file are compared with a table computed
// directly by richardsonTable.
TEST(RichardsonDialog, TableOfTheChosenCurve)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    StudyFile study;
    study.choice.function = "exp";
    study.choice.formulas = {FormulaId::Forward, FormulaId::Central};
    study.choice.precisions = {Precision::Binary64};
    // With the second derivative cleared, two formulas in one precision leave 2 × 1 × 1 = 2
    // curves, the count the curve box is checked for.
    study.choice.derivatives.set(2, false);
    study.choice.x = 0.5;
    study.choice.hPoints = 20;
    ASSERT_TRUE(window.loadStudy(study));
    window.richardsonAction->trigger();
    RichardsonDialog *dialog = window.showRichardson();
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_EQ(dialog->curveBox->count(), 2);
    EXPECT_EQ(dialog->xField->text(), "0.5");

    // Index 1 is the central difference in the box and in the window's experiments alike, since
    // both follow the order of the formulas above.
    dialog->curveBox->setCurrentIndex(1);
    dialog->rowsBox->setValue(5);
    const Experiment central = window.curves().chosen.experiments[1];
    // The test never fills in the dialog's h field, so the 0.1 here also pins the starting h the
    // dialog opens with.
    const RichardsonTable expected = richardsonTable(central, 0.5, 0.1, 5);
    ASSERT_EQ(dialog->tableWidget->rowCount(), 5);
    ASSERT_EQ(dialog->tableWidget->columnCount(), 5);
    EXPECT_EQ(dialog->tableWidget->horizontalHeaderItem(1)->text(), "R(h^2)");
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(dialog->tableWidget->item(k, 0)->text().toStdString(),
                  figureNumber(expected.rows[std::size_t(k)][0].error, '.'));
    // Extrapolations of the central difference gain digits: shaded green.
    const QColor shade = dialog->tableWidget->item(3, 1)->background().color();
    EXPECT_GT(shade.green(), shade.red());

    dialog->copyTable();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), richardsonText(expected, '\t'));
    QTemporaryDir folder;
    const QString csv = folder.filePath("table.csv");
    ASSERT_TRUE(dialog->saveCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), richardsonText(expected, ','));

    // A bad starting h says why and shows no table.
    dialog->hField->setText("0");
    // Called directly, so the check does not depend on which signal of the field starts a
    // recomputation.
    dialog->recompute();
    EXPECT_EQ(dialog->problemLabel->text(), "the starting h must be a number above 0");
    EXPECT_EQ(dialog->tableWidget->rowCount(), 0);
}
