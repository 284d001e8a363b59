/*
 * Shows a Richardson extrapolation table for one curve of the study at a chosen x and starting h,
 * with each entry's error shaded by the digits it gains or loses. setCurves fills the curve list
 * and x, and every change of a field runs recompute, which builds m_table directly, without a
 * worker, and passes it to showTable. Copying and saving write m_table as text, so they follow the
 * last recompute and not the widget's cells.
 */
#include "views/RichardsonDialog.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "display/FigureNumber.h"
#include "platform/LocalPath.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"
#include "views/StudyFields.h"
#include "widgets/ErrorBox.h"

namespace {
// Light enough for black text at 4.5:1 however deep: a gain shades
// towards green, a loss towards red, by up to 8 digits.
QColor gainColour(double digits)
{
    // The depth grows linearly and stops at 8 digits. A gain of 4 gives depth 0.5 and a fade of
    // 255 - 47.5, rounded to 208, so the colour is (208, 255, 208); from 8 digits on the fade is
    // 160. A gain of 0 gives white.
    const double depth = std::min(std::fabs(digits) / 8, 1.0);
    const int fade = int(std::lround(255 - 95 * depth));
    return digits >= 0 ? QColor(fade, 255, fade) : QColor(255, fade, fade);
}
} // namespace

RichardsonDialog::RichardsonDialog(char separator, QWidget *parent)
    : QDialog(parent), m_separator(separator)
{
    setWindowTitle(QStringLiteral("Richardson Table"));
    curveBox = new QComboBox(this);
    xField = new QLineEdit(this);
    hField = new QLineEdit(qt(FloatToStr(0.1, separator)), this);
    rowsBox = new QSpinBox(this);
    rowsBox->setRange(1, kMostRichardsonRows);
    rowsBox->setValue(8);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Curve:"), curveBox);
    form->addRow(QStringLiteral("&x:"), xField);
    form->addRow(QStringLiteral("Starting &h:"), hField);
    form->addRow(QStringLiteral("&Rows:"), rowsBox);
    problemLabel = new QLabel(this);
    problemLabel->setWordWrap(true);
    tableWidget = new QTableWidget(this);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setAccessibleName(QStringLiteral("Richardson table: errors"));
    tableWidget->setToolTip(
        QStringLiteral("Row k: D at h/2^k, then each extrapolation; the error of each entry "
                       "against the exact derivative, green where it gains digits over the "
                       "row's first value, red where it loses them"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *copy = buttons->addButton(QStringLiteral("C&opy"), QDialogButtonBox::ActionRole);
    QPushButton *save =
        buttons->addButton(QStringLiteral("&Save CSV\u2026"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, &RichardsonDialog::copyTable);
    connect(save, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, QStringLiteral("Save CSV"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("CSV data (*.csv)"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        QString name = dialog.selectedFiles().constFirst();
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".csv");
        saveCsv(name);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problemLabel);
    layout->addWidget(tableWidget, 1);
    layout->addWidget(buttons);
    // Connected last, so the defaults set above do not start a computation before there are
    // curves.
    connect(curveBox, &QComboBox::currentIndexChanged, this, &RichardsonDialog::recompute);
    connect(xField, &QLineEdit::editingFinished, this, &RichardsonDialog::recompute);
    connect(hField, &QLineEdit::editingFinished, this, &RichardsonDialog::recompute);
    connect(rowsBox, &QSpinBox::valueChanged, this, &RichardsonDialog::recompute);
    resize(760, 420);
}

void RichardsonDialog::setCurves(std::vector<Experiment> experiments,
                                 const std::vector<std::string> &names, double x)
{
    // Remembered by its text, because the same curve may stand at another index in the new list.
    const QString chosen = curveBox->currentText();
    m_experiments = std::move(experiments);
    {
        // Clearing and filling the box change its index, and each change would run recompute on a
        // half-filled list. With the signals blocked, the single call at the end does the work.
        const QSignalBlocker blocker(curveBox);
        curveBox->clear();
        for (const std::string &name : names)
            curveBox->addItem(qt(name));
        // findText gives -1 for a curve that is gone, which max turns into the first item. An
        // empty list stays at index -1, and recompute then reports that there is no curve.
        curveBox->setCurrentIndex(std::max(0, curveBox->findText(chosen)));
    }
    // setText does not emit editingFinished, so this does not compute by itself.
    xField->setText(qt(FloatToStr(x, m_separator)));
    recompute();
}

void RichardsonDialog::recompute()
{
    // The box's index is also the index into m_experiments, so setCurves must get names and
    // experiments in the same order. The range check below covers a list of names longer than the
    // experiments.
    const int curve = curveBox->currentIndex();
    const std::optional<double> x = fieldNumber(xField, m_separator);
    const std::optional<double> h = fieldNumber(hField, m_separator);
    QString problem;
    if (curve < 0 || std::size_t(curve) >= m_experiments.size())
        problem = QStringLiteral("no curve: tick a formula and a precision in the study");
    else if (!x)
        problem = QStringLiteral("x must be a number");
    else if (!h || !(*h > 0))
        problem = QStringLiteral("the starting h must be a number above 0");
    // Bad input gives an empty table, so the cells of the last good one do not stay on show under
    // a message, and copying does not hand them out either.
    m_table = problem.isEmpty()
                  ? richardsonTable(m_experiments[std::size_t(curve)], *x, *h, rowsBox->value())
                  : RichardsonTable{};
    // The table can also report a failure of its own after the fields have passed. Its message is
    // shown together with whatever rows it holds.
    if (problem.isEmpty() && !m_table.failure.empty())
        problem = qt(m_table.failure);
    problemLabel->setText(problem);
    showTable();
}

void RichardsonDialog::showTable()
{
    // This deletes the old items and headers but keeps the dimensions, which are set anew below.
    tableWidget->clear();
    const int rows = int(m_table.rows.size());
    tableWidget->setRowCount(rows);
    // Row k holds k + 1 entries, so the last row needs as many columns as there are rows. With 3
    // rows, 6 of the 9 cells are filled and the upper right stays empty.
    tableWidget->setColumnCount(rows);
    QStringList columns{QStringLiteral("D")};
    for (const int q : m_table.powers)
        columns << QStringLiteral("R(h^%1)").arg(q);
    tableWidget->setHorizontalHeaderLabels(columns);
    QStringList widths;
    for (const double h : m_table.widths)
        widths << QStringLiteral("h = ") + qt(figureNumber(h, m_separator));
    tableWidget->setVerticalHeaderLabels(widths);
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j <= k; ++j) {
            const RichardsonCell &cell = m_table.rows[std::size_t(k)][std::size_t(j)];
            auto *item =
                new QTableWidgetItem(cell.failed ? QStringLiteral("fail")
                                                 : qt(wideFigureNumber(cell.error, m_separator)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Column 0 is the value the gains are measured against, so it is not shaded; a failed
            // entry has no gain to show.
            if (j > 0 && !cell.failed)
                item->setBackground(
                    gainColour(digitsGained(m_table, std::size_t(k), std::size_t(j))));
            item->setToolTip(cell.failed ? QStringLiteral("no value")
                                         : QStringLiteral("value %1, error %2")
                                               .arg(qt(wideText(cell.value, m_table.digits)),
                                                    qt(wideText(cell.error, m_table.digits))));
            // The table widget takes ownership of the item.
            tableWidget->setItem(k, j, item);
        }
    tableWidget->resizeColumnsToContents();
}

void RichardsonDialog::copyTable() const
{
    // Tabs let a spreadsheet split the pasted text into cells.
    QApplication::clipboard()->setText(qt(richardsonText(m_table, '\t')));
}

bool RichardsonDialog::saveCsv(const QString &fileName)
{
    // Turns true only after checkWrite has returned; an exception from it skips that line, and the
    // caller does not get true for a failed write.
    bool saved = false;
    dispatchEvent([&] {
        checkWrite(replaceFileContents(localPath(fileName), richardsonText(m_table, ',')),
                   fileName.toStdString());
        saved = true;
    });
    return saved;
}
