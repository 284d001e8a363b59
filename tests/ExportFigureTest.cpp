// Export Figure…: the dialog's sizes, font size and title, then the file
// dialog, driven as a user drives them; the files written at the chosen
// pixels (PNG, SVG) or page (PDF, fonts embedded).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "PdfTools.h"
#include "display/StudyFigurePdf.h"
#include "views/ExportFigureDialog.h"
#include "views/StudyWindow.h"

namespace {
class ExportFigure : public ::testing::Test
{
  protected:
    // Runs `command` while a timer answers its modal dialogs: `choose`
    // gets the export dialog (and accepts it unless it rejects it), the
    // file dialog gets `file` and its Save. True when the file dialog
    // showed.
    bool answer(const std::function<void()> &command,
                const std::function<void(ExportFigureDialog &)> &choose, const QString &file)
    {
        bool choseFile = false;
        QTimer timer; // on the stack: gone with this call if no dialog shows
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<ExportFigureDialog *>(modal)) {
                choose(*dialog);
                if (dialog->isVisible())
                    dialog->accept();
            } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                choseFile = true;
                files->selectFile(file);
                static_cast<QDialog *>(files)->accept(); // the Save button
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxText = box->text();
                box->accept();
            }
        });
        timer.start(5);
        command();
        return choseFile;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString boxText; // the last error box's text

    StudyWindow window{1, 1E-3, 0, 10, '.'};
    QTemporaryDir m_dir;
};

struct SizeRow
{
    ExportSize size;
    QSize typed; // Free's fields (a preset's fields are not editable)
    QSize written;
};
} // namespace

TEST_F(ExportFigure, EachSizeWritesItsPixels)
{
    const SizeRow rows[] = {
        {ExportSize::Handout, {}, {1890, 1181}}, // 160 x 100 mm at 300 dpi
        {ExportSize::Slide, {}, {1920, 1080}},
        {ExportSize::Square, {}, {1200, 1200}},
        {ExportSize::Free, {640, 480}, {640, 480}},
        // The free sides' bounds.
        {ExportSize::Free, {100, 9000}, {200, 8192}},
    };
    int k = 0;
    for (const SizeRow &row : rows) {
        SCOPED_TRACE(exportSizes()[std::size_t(row.size)].caption);
        const QString file = path(QStringLiteral("figure%1.png").arg(++k));
        EXPECT_TRUE(answer([&] { window.hPlot->exportFigure(); },
                           [&](ExportFigureDialog &dialog) {
                               dialog.sizeBox->setCurrentIndex(int(row.size));
                               EXPECT_EQ(dialog.widthBox->isEnabled(),
                                         row.size == ExportSize::Free);
                               if (row.size == ExportSize::Free) {
                                   dialog.widthBox->setValue(row.typed.width());
                                   dialog.heightBox->setValue(row.typed.height());
                               }
                           },
                           file));
        const QImage written(file);
        EXPECT_EQ(written.size(), row.written);
    }
}

// The handout as PDF: a page of 160 x 100 mm in whole points, as Qt writes
// pages (454 x 283 points, 160.2 x 99.8 mm),
// the typed title in the document, every font embedded; the slide as SVG of
// 1920 x 1080 pixels.
TEST_F(ExportFigure, PdfIsAPageOfTheSizeWithItsFontsEmbedded)
{
    const QString svg = path(QStringLiteral("slide.svg"));
    EXPECT_TRUE(answer(
        [&] { window.hPlot->exportFigure(); },
        [](ExportFigureDialog &dialog) { dialog.sizeBox->setCurrentIndex(int(ExportSize::Slide)); },
        svg));
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svgFile.readAll().contains("viewBox=\"0 0 1920 1080\""));

    if (!pdf::toolsPresent())
        GTEST_SKIP() << "pdfinfo and pdffonts (poppler-utils) are not installed";
    const QString handout = path(QStringLiteral("handout.pdf"));
    EXPECT_TRUE(answer([&] { window.xPlot->exportFigure(); },
                       [](ExportFigureDialog &dialog) {
                           EXPECT_EQ(dialog.sizeBox->currentIndex(), int(ExportSize::Handout));
                           dialog.titleField->setText(QStringLiteral("Errors along x \u00b7 sin"));
                       },
                       handout));
    EXPECT_EQ(pdf::pageSize(handout).toStdString(), "454 x 283");
    EXPECT_EQ(pdf::info(handout, QStringLiteral("Title")),
              QStringLiteral("Errors along x \u00b7 sin"));
    pdf::expectFontsEmbedded(handout);
}

// Study > Export Figure… exports the focused plot, else the one shown
// alone, else the h plot; the dialog starts from that plot's title and the
// handout's font size, and each size brings its own font size. Cancel
// writes nothing.
TEST_F(ExportFigure, TheMenuExportsTheFocusedOrShownPlot)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct
    {
        const char *what;
        QWidget *focus;
        int shown; // the plot chooser's row
        const StudyPlot *exported;
    } rows[] = {
        {"the focused plot along x", window.xPlot, 0, window.xPlot},
        {"the focused selectors' plot", window.selectorPlot, 0, window.selectorPlot},
        {"the plot shown alone", window.xField, 3, window.selectorPlot},
        {"the h plot shown alone", window.xField, 1, window.hPlot},
        {"the h plot when all show", window.xField, 0, window.hPlot},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        window.plotChooser->setCurrentIndex(row.shown);
        // Active again after the last row's dialog.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        row.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return row.focus->hasFocus(); }));
        EXPECT_EQ(window.exportedPlot(), row.exported);
        bool asked = false;
        EXPECT_FALSE(answer([&] { window.exportAction->trigger(); },
                            [&](ExportFigureDialog &dialog) {
                                asked = true;
                                EXPECT_EQ(dialog.titleField->text().toStdString(),
                                          row.exported->figure().title);
                                EXPECT_EQ(dialog.fontBox->value(), 9);
                                for (const ExportSizeRow &size : exportSizes()) {
                                    dialog.sizeBox->setCurrentIndex(int(size.id));
                                    EXPECT_EQ(dialog.fontBox->value(), size.fontPoints);
                                }
                                dialog.reject();
                            },
                            path(QStringLiteral("never.png"))));
        EXPECT_TRUE(asked);
    }
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

// A file that cannot be written is named in the error box, as Save Image As
// names it, and no file is left behind; the next export starts in the
// folder of the last file written.
TEST_F(ExportFigure, AFailedWriteIsReportedInTheErrorBox)
{
    const QString missing = path(QStringLiteral("missing/figure.pdf"));
    const auto handout = [](ExportFigureDialog &) {};
    EXPECT_TRUE(answer([&] { window.hPlot->exportFigure(); }, handout, missing));
    // The file dialog takes a folder it does not know as one under its own.
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Cannot write '")) &&
                boxText.contains(QStringLiteral("/missing/figure.pdf': ")))
        << boxText.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    boxText.clear();
    const QString written = path(QStringLiteral("figure.svg"));
    EXPECT_TRUE(answer([&] { window.hPlot->exportFigure(); }, handout, written));
    EXPECT_EQ(boxText, QString());
    EXPECT_TRUE(QFile::exists(written));
}

// A label of 12 pixels at scale 1 is `points` points at `dpi`.
TEST(ExportFigureScale, TextScaleOfAFontSize)
{
    const struct
    {
        double points;
        int dpi;
        double scale;
    } rows[] = {
        {9, 96, 1},  // the screen's own size
        {18, 96, 2}, // a slide's
        {4.5, 96, 0.5},
        {9, 300, 3.125}, // a handout's: 37.5 pixels at 300 dpi
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.points << " pt at " << row.dpi << " dpi");
        EXPECT_EQ(figureTextScale(row.points, row.dpi), row.scale);
    }
}
