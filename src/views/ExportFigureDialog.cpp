#include "views/ExportFigureDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "display/PaneFiles.h"
#include "display/PdfDocument.h"
#include "display/StudyFigurePdf.h"
#include "display/StudyFigureSvg.h"
#include "views/StudyFields.h"

namespace {
// A screen's pixels an inch: a slide's and a free size's texts are the
// points they are on the screen.
constexpr int kScreenDpi = 96;

constexpr std::array<ExportSizeRow, kExportSizeCount> kSizes{{
    // 160 x 100 mm at 300 dpi; 9 pt is a printed page's label.
    {ExportSize::Handout, "Handout 16 \u00d7 10 cm at 300 dpi", {1890, 1181}, 300, 9},
    // Read from the back of a room: twice the screen's size.
    {ExportSize::Slide, "Slide 1920 \u00d7 1080", {1920, 1080}, kScreenDpi, 18},
    {ExportSize::Square, "Square 1200 \u00d7 1200", {1200, 1200}, kScreenDpi, 12},
    {ExportSize::Free, "Free", {960, 600}, kScreenDpi, 9},
}};

constexpr bool rowsInOrder()
{
    for (int k = 0; k < kExportSizeCount; ++k)
        if (int(kSizes[std::size_t(k)].id) != k)
            return false;
    return true;
}
// A size without its row leaves a row of value 0 in its place: no build.
static_assert(rowsInOrder(), "exportSizes() holds row k for the size of value k");

} // namespace

const std::array<ExportSizeRow, kExportSizeCount> &exportSizes()
{
    return kSizes;
}

std::string exportedFigure(Figure figure, const FigureExport &choice, const QString &fileName)
{
    figure.title = choice.title;
    figure.textScale = figureTextScale(choice.fontPoints, choice.dpi);
    // The window widens a legend to align its plots; alone, a figure's
    // legend is as wide as its texts at the export's size.
    figure.legendWidth = 0;
    const std::string name = fileName.toStdString();
    if (isPdfName(name))
        return figurePdf(figure, pageMillimetres(QSizeF(choice.pixels), choice.dpi), choice.dpi);
    if (isSvgName(name))
        return figureSvg(figure, choice.pixels);
    return pngBytes(figureImage(figure, choice.pixels));
}

ExportFigureDialog::ExportFigureDialog(const Figure &figure, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export Figure"));
    sizeBox = new QComboBox(this);
    for (const ExportSizeRow &row : kSizes)
        sizeBox->addItem(QString::fromUtf8(row.caption));
    sizeBox->setAccessibleName(QStringLiteral("Size"));
    widthBox = new QSpinBox(this);
    heightBox = new QSpinBox(this);
    for (QSpinBox *side : {widthBox, heightBox}) {
        side->setRange(kLeastSide, kMostSide);
        side->setSuffix(QStringLiteral(" px"));
    }
    widthBox->setAccessibleName(QStringLiteral("Width"));
    heightBox->setAccessibleName(QStringLiteral("Height"));
    fontBox = new QDoubleSpinBox(this);
    fontBox->setRange(kLeastPoints, kMostPoints);
    fontBox->setDecimals(1);
    fontBox->setSingleStep(0.5);
    fontBox->setSuffix(QStringLiteral(" pt"));
    fontBox->setAccessibleName(QStringLiteral("Font size"));
    titleField = new QLineEdit(qt(figure.title), this);
    titleField->setMaxLength(kLongestTitle);
    titleField->setAccessibleName(QStringLiteral("Title"));
    titleField->setPlaceholderText(QStringLiteral("no title"));

    auto *sides = new QHBoxLayout;
    sides->addWidget(widthBox);
    sides->addWidget(new QLabel(QStringLiteral("\u00d7"), this));
    sides->addWidget(heightBox);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Size:"), sizeBox);
    form->addRow(QStringLiteral("&Width \u00d7 height:"), sides);
    form->addRow(QStringLiteral("&Font size:"), fontBox);
    form->addRow(QStringLiteral("&Title:"), titleField);
    auto *note = new QLabel(
        QStringLiteral("The file's ending chooses PNG, SVG or PDF (a page of the size)."), this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("&Save\u2026"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    connect(sizeBox, &QComboBox::currentIndexChanged, this, &ExportFigureDialog::takeSize);
    takeSize(0);
}

// A preset shows its size in the fields, which only Free lets one change,
// and its font size.
void ExportFigureDialog::takeSize(int row)
{
    const ExportSizeRow &size = kSizes[std::size_t(row)];
    const bool free = size.id == ExportSize::Free;
    widthBox->setValue(size.pixels.width());
    heightBox->setValue(size.pixels.height());
    widthBox->setEnabled(free);
    heightBox->setEnabled(free);
    fontBox->setValue(size.fontPoints);
}

FigureExport ExportFigureDialog::choice() const
{
    const ExportSizeRow &size = kSizes[std::size_t(sizeBox->currentIndex())];
    FigureExport chosen;
    chosen.pixels = QSize(widthBox->value(), heightBox->value());
    chosen.dpi = size.dpi;
    chosen.fontPoints = fontBox->value();
    chosen.title = titleField->text().toStdString();
    return chosen;
}
