#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <array>
#include <string>

#include "display/StudyFigure.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// The sizes a study figure is exported at, Free the last. A new size is a
// row of exportSizes() as well.
enum class ExportSize { Handout, Slide, Square, Free };
inline constexpr int kExportSizeCount = int(ExportSize::Free) + 1;

struct ExportSizeRow
{
    ExportSize id;
    const char *caption;
    QSize pixels;      // the picture's size (Free: where its fields start)
    int dpi;           // pixels an inch: the font's points and a PDF's page
    double fontPoints; // the labels' size that reads well at this size
};

// The rows in the order of the dialog's list, row k for the size of value k.
const std::array<ExportSizeRow, kExportSizeCount> &exportSizes();

// What an export writes: the figure at `pixels` with its labels at
// `fontPoints` points on a page of `dpi`, titled `title`.
struct FigureExport
{
    QSize pixels;
    int dpi = 96;
    double fontPoints = 9;
    std::string title;
};

// The file's bytes: PDF for a name ending in ".pdf" (a page of `pixels` at
// `dpi`: 1890 x 1181 at 300 dpi is 160 x 100 mm), SVG for ".svg", PNG for
// any other, each of the figure with the export's title and text scale.
std::string exportedFigure(Figure figure, const FigureExport &choice, const QString &fileName);

// Asks how to export a figure: a size (a handout, a slide, a square or
// free width and height), the labels' font size in points and the title
// (the figure's own to start with; an empty one leaves the title line
// blank). Save takes the choice; the file is asked for after it.
class ExportFigureDialog : public QDialog
{
    Q_OBJECT

  public:
    // The least and the most pixels of a free side.
    static constexpr int kLeastSide = 200, kMostSide = 8192;
    static constexpr double kLeastPoints = 4, kMostPoints = 72;
    static constexpr int kLongestTitle = 200;

    explicit ExportFigureDialog(const Figure &figure, QWidget *parent = nullptr);

    FigureExport choice() const;

    QComboBox *sizeBox;
    QSpinBox *widthBox, *heightBox;
    QDoubleSpinBox *fontBox;
    QLineEdit *titleField;

  private:
    void takeSize(int row);
};
