#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <map>

#include "Menus.h"
#include "app/MainWindow.h"
#include "display/ErrorPlots.h"
#include "display/PaneFigure.h"
#include "platform/PlainFolder.h"
#include "views/PaneExport.h"
#include "widgets/FileDialogs.h"

namespace {
std::string text(const QString &s)
{
    return s.toStdString();
}

// The texts of a menu's entries, "" for a separator.
std::vector<std::string> entriesOf(const QMenu &menu)
{
    std::vector<std::string> entries;
    for (const QAction *action : menu.actions())
        entries.push_back(action->isSeparator() ? "" : text(action->text()));
    return entries;
}

QImage rgb32(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// A window after Start with the given texts, shown and active, in a scratch
// home: file dialogs keep their settings there, not in the user's home.
class ContextMenus : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_home = qgetenv("HOME");
        m_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(".config").toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void TearDown() override
    {
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }

    void start(const char *gridN = "500", bool hideResults = true)
    {
        form.GridN->setText(QString::fromLatin1(gridN));
        form.CheckBox1->setChecked(hideResults);
        form.Start1->trigger();
    }

    QString pathOf(const QString &name) const { return m_dir.filePath(name); }

    std::string bytesOf(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    // Triggers a menu entry whose command opens a save dialog, answers the
    // dialog with `path`, and returns what the error box then showed ("" for
    // no box). `inspect` sees the dialog as it opened.
    std::string saveThrough(QAction *action, const QString &path,
                            const std::function<void(QFileDialog &)> &inspect = {})
    {
        bool answered = false;
        std::string shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !answered) {
                answered = true;
                if (inspect)
                    inspect(*dialog);
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                shown = text(box->text());
                box->accept();
            }
        });
        poll.start(5);
        action->trigger();
        EXPECT_TRUE(answered) << "no save dialog opened";
        return shown;
    }

    // The entry with this text in a pane's menu, which the caller owns.
    std::unique_ptr<QMenu> paneMenu(PlotPane *pane)
    {
        return std::unique_ptr<QMenu>(pane->createMenu(QPoint(100, 50)));
    }

    static QAction *entry(QMenu &menu, const char *name)
    {
        for (QAction *action : menu.actions())
            if (action->text() == QString::fromUtf8(name))
                return action;
        ADD_FAILURE() << "no entry " << name;
        return menu.addAction(QStringLiteral("missing"));
    }

    // The menu that opens while `request` runs, closed again: its entries,
    // or nothing when no menu opened.
    static std::vector<std::string> menuOpenedBy(const std::function<void()> &request)
    {
        std::vector<std::string> seen;
        whenMenuOpens(
            [&] {
                request();
                // A field's own menu pops up without blocking: give it time
                // to show, as long as a loaded machine may need.
                static_cast<void>(QTest::qWaitFor([&] { return !seen.empty(); }, 300));
            },
            [&](QMenu &menu) {
                seen = entriesOf(menu);
                menu.close();
            });
        return seen;
    }

    QTemporaryDir m_dir;
    QByteArray m_home, m_config;
    TForm1 form;
};

const std::vector<std::string> kPaneEntries{"&Copy Image", "&Save Image As…"};

// The first two entries of a menu (a pane's menu goes on with the commands
// about the point clicked).
std::vector<std::string> firstTwo(const std::vector<std::string> &entries)
{
    return {entries.begin(), entries.begin() + std::min<std::size_t>(entries.size(), 2)};
}
} // namespace

TEST(ListingFileText, EachLineEndsWithLineFeedInUtf8)
{
    struct Row
    {
        QString memo;
        std::string file;
    } rows[] = {
        {"", ""}, // an empty memo shows no line
        {"one", "one\n"},
        {"a\nb", "a\nb\n"},
        {"\n", "\n\n"}, // two empty lines
        {"x\n\ny", "x\n\ny\n"},
        {QString::fromUtf8("µ ° ü"), "\xC2\xB5 \xC2\xB0 \xC3\xBC\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(text(row.memo));
        EXPECT_EQ(listingFileText(row.memo), row.file);
    }
}

TEST(PaneExport, SvgOnlyForTheSvgEnding)
{
    EXPECT_TRUE(isSvgName("/tmp/plot.svg"));
    EXPECT_TRUE(isSvgName("/tmp/PLOT.SVG"));
    EXPECT_FALSE(isSvgName("/tmp/plot.png"));
    EXPECT_FALSE(isSvgName("/tmp/svg"));
    EXPECT_FALSE(isSvgName("/tmp/plot.svg.png"));
}

// At a device pixel ratio of 2 the bitmap is twice the pane's logical size;
// the image taken away is that bitmap, not one scaled back to the pane.
TEST(PaneExport, ImageIsTheBitmapAtRatioOne)
{
    TCanvas canvas(6, 4);
    canvas.setDevicePixelRatio(2);
    canvas.setPenColor(clRed);
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 3);
    const QImage image = paneImage(canvas);
    EXPECT_EQ(image.size(), QSize(6, 4));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(rgb32(image), rgb32(canvas.bitmap()));
    EXPECT_EQ(canvas.bitmap().devicePixelRatio(), 2.0);

    QImage read;
    const std::string png = pngBytes(image);
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar *>(png.data()),
                                  qsizetype(png.size()), "PNG"));
    EXPECT_EQ(rgb32(read), rgb32(canvas.bitmap()));
}

// The plot step drawn through a tee leaves on both canvases exactly the
// pixels it leaves on a canvas of its own, for every way of plotting.
TEST(TeeCanvas, BothCanvasesGetWhatTheStepDrawsAlone)
{
    RunVariables run;
    run.X0 = 0.1; // no zero error, so that a log scale can be drawn
    run.X1 = 10;
    run.NGrid = 500;
    run.H = 0.001;
    prepareResults(run);
    differenceLoop(run, [](std::int32_t, const PointValues &) {});

    for (const PlotOptions options : {PlotOptions{false, true}, PlotOptions{true, true},
                                      PlotOptions{false, false}, PlotOptions{true, false}}) {
        SCOPED_TRACE(std::to_string(options.logScale) + " " + std::to_string(options.lines));
        TCanvas alone1(321, 185), alone2(321, 185);
        TCanvas first1(321, 185), first2(321, 185), second1(321, 185), second2(321, 185);
        TeeCanvas tee1(first1, second1), tee2(first2, second2);
        resetPane(alone1);
        resetPane(alone2);
        resetPane(tee1);
        resetPane(tee2);
        RunVariables copy = run;
        plotErrors(copy, alone1, alone2, options, '.');
        copy = run;
        plotErrors(copy, tee1, tee2, options, '.');
        EXPECT_EQ(first1.bitmap(), alone1.bitmap());
        EXPECT_EQ(second1.bitmap(), alone1.bitmap());
        EXPECT_EQ(first2.bitmap(), alone2.bitmap());
        EXPECT_EQ(second2.bitmap(), alone2.bitmap());
        EXPECT_EQ(tee1.PenPos(), alone1.PenPos());
        EXPECT_EQ(tee2.penColor(), alone2.penColor());
    }
}

TEST_F(ContextMenus, PaneMenusStartWithCopyAndSaveImage)
{
    start();
    for (PlotPane *pane : {form.Difference1, form.Difference2}) {
        const auto menu = paneMenu(pane);
        const std::vector<std::string> entries = entriesOf(*menu);
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 2), kPaneEntries);
    }
}

// The memo's usual entries, then a separator and Save Listing As...
TEST_F(ContextMenus, ListingMenuIsTheUsualOneWithSaveListing)
{
    const std::unique_ptr<QMenu> usual(form.Memo1->createStandardContextMenu());
    std::vector<std::string> expected = entriesOf(*usual);
    ASSERT_GE(expected.size(), 5u);
    expected.push_back("");
    expected.push_back("Save &Listing As…");
    const std::unique_ptr<QMenu> menu(form.Memo1->createMenu(QPoint(10, 10)));
    EXPECT_EQ(entriesOf(*menu), expected);
}

// A right click on a pane opens its menu; Shift+F10 and the menu key do so
// while the pointer is over a pane and leave the key to the focused field
// otherwise.
TEST_F(ContextMenus, RightClickAndMenuKeysOpenThePaneMenu)
{
    start();
    for (PlotPane *pane : {form.Difference1, form.Difference2}) {
        SCOPED_TRACE(pane == form.Difference1 ? "pane 1" : "pane 2");
        const QPoint inside(40, 30);
        EXPECT_EQ(firstTwo(menuOpenedBy([&] {
                      QContextMenuEvent click(QContextMenuEvent::Mouse, inside,
                                              pane->mapToGlobal(inside));
                      QApplication::sendEvent(pane, &click);
                  })),
                  kPaneEntries);

        const QPoint overPane = pane->mapToGlobal(inside);
        QCursor::setPos(overPane);
        // The pointer's move reaches the window asynchronously.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == overPane; }));
        EXPECT_EQ(firstTwo(menuOpenedBy(
                      [&] { QTest::keyClick(form.BegX, Qt::Key_F10, Qt::ShiftModifier); })),
                  kPaneEntries);
        EXPECT_EQ(firstTwo(menuOpenedBy([&] { sendMenuKey(form.BegX); })), kPaneEntries);
    }

    // Over the listing the keys stay with the field that has the focus: the
    // menu key opens the field's own menu, Shift+F10 opens none.
    const QPoint overListing = form.Memo1->mapToGlobal(QPoint(20, 20));
    QCursor::setPos(overListing);
    // The pointer's move reaches the window asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == overListing; }));
    // A closed menu gives the focus back once the window is active again;
    // until then a key sent to the field would go on to the window.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form.BegX; }));
    EXPECT_EQ(menuOpenedBy([&] { QTest::keyClick(form.BegX, Qt::Key_F10, Qt::ShiftModifier); }),
              std::vector<std::string>());
    const std::vector<std::string> fieldMenu = menuOpenedBy([&] { sendMenuKey(form.BegX); });
    EXPECT_FALSE(fieldMenu.empty());
    EXPECT_NE(fieldMenu, kPaneEntries);
}

// The copied figure holds the pane's bitmap pixel for pixel at the pane's
// place, with the pane's texts around it.
TEST_F(ContextMenus, CopyImagePutsThePaneFigureOnTheClipboard)
{
    start();
    for (PlotPane *pane : {form.Difference1, form.Difference2}) {
        QGuiApplication::clipboard()->clear();
        const auto menu = paneMenu(pane);
        entry(*menu, "&Copy Image")->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        const FigureLayout layout = paneFigureLayout(QSize(321, 185), pane->texts());
        EXPECT_EQ(copied.size(), layout.size);
        EXPECT_EQ(copied.devicePixelRatio(), 1.0);
        EXPECT_EQ(rgb32(copied.copy(QRect(layout.pane, QSize(321, 185)))),
                  rgb32(pane->Canvas().bitmap()));
        EXPECT_EQ(rgb32(copied), rgb32(paneFigureImage(pane->Canvas().bitmap(), pane->texts())));
    }
}

TEST_F(ContextMenus, SaveImageAsWritesThePaneFigureAsPng)
{
    start();
    const auto menu = paneMenu(form.Difference2);
    EXPECT_EQ(saveThrough(entry(*menu, "&Save Image As…"), pathOf("plot"),
                          [](QFileDialog &dialog) {
                              EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
                              EXPECT_EQ(dialog.defaultSuffix(), "png");
                              EXPECT_EQ(dialog.nameFilters(),
                                        (QStringList{"PNG image (*.png)", "SVG image (*.svg)"}));
                          }),
              "");
    EXPECT_EQ(form.ImageDialog->FileName, pathOf("plot.png"));
    QImage saved(pathOf("plot.png"), "PNG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(rgb32(saved), rgb32(paneFigureImage(form.Difference2->Canvas().bitmap(),
                                                  form.Difference2->texts())));

    // The dialog starts from the name it gave last; the listing's dialog is
    // a separate one.
    EXPECT_EQ(saveThrough(entry(*menu, "&Save Image As…"), pathOf("again.png"),
                          [&](QFileDialog &dialog) {
                              EXPECT_EQ(dialog.selectedFiles(), QStringList{pathOf("plot.png")});
                          }),
              "");
    EXPECT_TRUE(form.ListingDialog->FileName.isEmpty());
}

TEST_F(ContextMenus, SaveListingAsWritesTheMemoLines)
{
    start("4", false);
    // A line typed into the memo is saved as shown, too.
    form.Memo1->appendPlainText(QString::fromUtf8("typed µ"));
    std::string expected;
    const QStringList lines = form.Memo1->toPlainText().split(u'\n');
    for (const QString &line : lines)
        expected += text(line) + '\n';
    ASSERT_EQ(lines.size(), 3 * 5 + 1);

    const std::unique_ptr<QMenu> menu(form.Memo1->createMenu(QPoint(10, 10)));
    EXPECT_EQ(saveThrough(entry(*menu, "Save &Listing As…"), pathOf("listing"),
                          [](QFileDialog &dialog) { EXPECT_EQ(dialog.defaultSuffix(), "txt"); }),
              "");
    EXPECT_EQ(bytesOf(pathOf("listing.txt")), expected);
}

TEST_F(ContextMenus, FailedWritesShowTheErrorBoxAndLeaveNoFile)
{
    start("4", false);
    const auto pane = paneMenu(form.Difference1);
    const std::unique_ptr<QMenu> listing(form.Memo1->createMenu(QPoint(10, 10)));
    EXPECT_EQ(saveThrough(entry(*pane, "&Save Image As…"), pathOf("missing/plot.png")),
              "Invalid filename.");
    EXPECT_EQ(saveThrough(entry(*pane, "&Save Image As…"), pathOf("missing/plot.svg")),
              "Invalid filename.");
    EXPECT_EQ(saveThrough(entry(*listing, "Save &Listing As…"), pathOf("missing/listing.txt")),
              "Invalid filename.");
    EXPECT_FALSE(QFile::exists(pathOf("missing")));
}

namespace {
// What an SVG document holds: its elements by name, and its texts.
struct SvgContents
{
    std::map<std::string, int> elements;
    std::vector<std::string> texts;
};

SvgContents parseSvg(const std::string &document)
{
    SvgContents contents;
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++contents.elements[text(xml.name().toString())];
            if (xml.name() == u"text")
                contents.texts.push_back(text(xml.readElementText().trimmed()));
        }
    }
    EXPECT_FALSE(xml.hasError()) << text(xml.errorString());
    return contents;
}

bool holds(const std::vector<std::string> &texts, const QString &label)
{
    return std::find(texts.begin(), texts.end(), text(label.trimmed())) != texts.end();
}
} // namespace

// The SVG is the plot last drawn, saved after the run's arrays are gone:
// the frame, the polyline or the points, the caption and the four labels.
TEST_F(ContextMenus, SaveImageAsSvgHoldsThePlotAndItsTexts)
{
    for (const bool lines : {true, false}) {
        SCOPED_TRACE(lines ? "lines" : "pixels");
        form.CheckBox3->setChecked(lines);
        start();
        ASSERT_TRUE(form.Run.Diff1.empty());
        for (PlotPane *pane : {form.Difference1, form.Difference2}) {
            const bool first = pane == form.Difference1;
            const auto menu = paneMenu(pane);
            const QString path =
                pathOf(QStringLiteral("plot%1-%2.svg").arg(first ? 1 : 2).arg(lines));
            EXPECT_EQ(saveThrough(entry(*menu, "&Save Image As…"), path), "");
            const SvgContents svg = parseSvg(bytesOf(path));
            EXPECT_EQ(svg.elements.count("svg"), 1u);
            EXPECT_GE(svg.elements.at("rect"), 1);
            if (lines)
                EXPECT_GE(svg.elements.at("polyline"), 1);
            else
                EXPECT_EQ(svg.elements.count("polyline"), 0u);
            for (const TLabel *label :
                 first ? std::vector<const TLabel *>{form.Label8, form.L_D1max, form.L_D1min,
                                                     form.L_D1xmin, form.L_D1xmax}
                       : std::vector<const TLabel *>{form.Label9, form.L_D2max, form.L_D2min,
                                                     form.L_D2xmin, form.L_D2xmax}) {
                SCOPED_TRACE(text(label->text()));
                EXPECT_TRUE(holds(svg.texts, label->text()));
            }
        }
    }
}

// After Clear the recorded plot is gone with the bitmap's: the SVG holds the
// frame alone.
TEST_F(ContextMenus, ResetClearsWhatWasRecordedForSvg)
{
    start();
    form.Clear1->trigger();
    const auto menu = paneMenu(form.Difference1);
    EXPECT_EQ(saveThrough(entry(*menu, "&Save Image As…"), pathOf("reset.svg")), "");
    const SvgContents svg = parseSvg(bytesOf(pathOf("reset.svg")));
    EXPECT_EQ(svg.elements.count("polyline"), 0u);
    EXPECT_GE(svg.elements.at("rect"), 1);
    EXPECT_TRUE(holds(svg.texts, "|f'-g1|"));
}

namespace {
// Answers the dialogs a save command opens: the file dialog with `path`
// (then, if it is still open after a question, with Cancel), the question
// about replacing a file with Yes or No. Returns the question's text, ""
// when none was asked.
std::string saveAnswering(QAction *action, const QString &path, QMessageBox::StandardButton reply)
{
    std::string asked;
    bool named = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            asked = box->text().toStdString();
            box->button(reply)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (named) {
                dialog->reject();
                return;
            }
            named = true;
            dialog->selectFile(path);
            // Later, so that the question it may ask finds this timer free.
            QMetaObject::invokeMethod(
                dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); },
                Qt::QueuedConnection);
        }
    });
    poll.start(5);
    action->trigger();
    EXPECT_TRUE(named) << "no save dialog opened";
    return asked;
}
} // namespace

// Save Image As and Save Listing As replace an existing file only when the
// user says so; a name typed with another ending is asked about as the name
// that is written.
TEST_F(ContextMenus, SaveAsAsksBeforeReplacingAFile)
{
    start("4", false);
    const auto pane = paneMenu(form.Difference1);
    const std::unique_ptr<QMenu> listing(form.Memo1->createMenu(QPoint(10, 10)));
    const struct
    {
        QAction *action;
        QString typed, written;
    } rows[] = {
        {entry(*pane, "&Save Image As…"), "old.png", "old.png"},
        {entry(*pane, "&Save Image As…"), "old.v1", "old.v1.png"},
        {entry(*listing, "Save &Listing As…"), "old.txt", "old.txt"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(text(row.typed));
        QFile file(pathOf(row.written));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        const std::string asked = saveAnswering(row.action, pathOf(row.typed), QMessageBox::No);
        EXPECT_NE(asked.find(text(row.written) + " already exists"), std::string::npos) << asked;
        EXPECT_EQ(bytesOf(pathOf(row.written)), "old");
        EXPECT_NE(saveAnswering(row.action, pathOf(row.typed), QMessageBox::Yes), "");
        EXPECT_NE(bytesOf(pathOf(row.written)), "old");
    }
}

// A name without the ending of a picture type gets the chosen type's.
TEST_F(ContextMenus, ImageNameTakesTheChosenTypesEnding)
{
    start();
    const auto menu = paneMenu(form.Difference1);
    const struct
    {
        const char *typed, *filter, *written;
    } rows[] = {
        {"a", "SVG image (*.svg)", "a.svg"},
        {"b", "PNG image (*.png)", "b.png"},
        {"c.v2", "SVG image (*.svg)", "c.v2.svg"},
        {"d.SVG", "PNG image (*.png)", "d.SVG"}, // a picture's ending stays
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(saveThrough(entry(*menu, "&Save Image As…"), pathOf(row.typed),
                              [&](QFileDialog &dialog) {
                                  dialog.selectNameFilter(QString::fromLatin1(row.filter));
                                  emit dialog.filterSelected(QString::fromLatin1(row.filter));
                              }),
                  "");
        EXPECT_EQ(form.ImageDialog->FileName, pathOf(row.written));
        const std::string bytes = bytesOf(pathOf(row.written));
        EXPECT_EQ(bytes.rfind("<?xml", 0) == 0,
                  QString(row.written).endsWith(".svg", Qt::CaseInsensitive));
    }
}

// After a failed save the next dialog opens in the folder of the last file
// written; a remembered folder that is no plain one is never opened.
TEST_F(ContextMenus, SaveDialogNeverStartsWhereASaveFailed)
{
    start();
    ASSERT_TRUE(QDir(pathOf("")).mkpath(QStringLiteral("good")));
    const auto menu = paneMenu(form.Difference1);
    QAction *save = entry(*menu, "&Save Image As…");
    const auto startsIn = [&](const QString &folder) {
        return [folder](QFileDialog &dialog) {
            EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
                      QFileInfo(folder).canonicalFilePath());
        };
    };
    EXPECT_EQ(saveThrough(save, pathOf("good/one.png")), "");
    EXPECT_EQ(saveThrough(save, pathOf("missing/two.png"), startsIn(pathOf("good"))),
              "Invalid filename.");
    EXPECT_EQ(saveThrough(save, pathOf("three.png"), startsIn(pathOf("good"))), "");
    EXPECT_TRUE(QFile::exists(pathOf("three.png")));
    // A name remembered under /proc: the folder of the last good write.
    form.ImageDialog->FileName = QStringLiteral("/proc/kmsg.png");
    EXPECT_EQ(saveThrough(save, pathOf("four.png"), startsIn(pathOf(""))), "");
    // The listing's dialog, which wrote nothing yet: the home folder.
    const std::unique_ptr<QMenu> listing(form.Memo1->createMenu(QPoint(10, 10)));
    form.ListingDialog->FileName = QStringLiteral("/sys/kernel/listing.txt");
    EXPECT_EQ(saveThrough(entry(*listing, "Save &Listing As…"), pathOf("l.txt"),
                          startsIn(QDir::homePath())),
              "");
}

TEST(PlainFolder, OnlyReadableDirectoriesOutsideTheKernelsTrees)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), dir.filePath("link")));
    const struct
    {
        QString folder;
        bool plain;
    } rows[] = {
        {dir.path(), true},
        {QStringLiteral("/"), true},
        {QStringLiteral("/proc"), false},
        {QStringLiteral("/proc/self"), false},
        {QStringLiteral("/sys/kernel"), false},
        {QStringLiteral("/dev"), false},
        {dir.filePath("link"), false}, // a way into /proc
        {dir.filePath("file"), false},
        {dir.filePath("missing"), false},
        {QString(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(text(row.folder));
        EXPECT_EQ(isPlainFolder(row.folder), row.plain);
    }
    EXPECT_EQ(startFolder({QStringLiteral("/proc"), dir.filePath("missing"), dir.path()}),
              dir.path());
    EXPECT_EQ(startFolder({QStringLiteral("/dev")}), QDir::homePath());
}

// The figure's texts sit where the window's labels sit around each pane and
// take the labels' sizes, for the texts of a run as for the reset's.
TEST_F(ContextMenus, FigureTextsTakeTheWindowsLabelPlaces)
{
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "after a run" : "reset");
        if (run)
            start();
        for (PlotPane *pane : {form.Difference1, form.Difference2}) {
            const bool first = pane == form.Difference1;
            const FigureLayout layout = paneFigureLayout(pane->size(), pane->texts());
            std::vector<const QLabel *> labels =
                first ? std::vector<const QLabel *>{form.L_D1max,  form.L_D1min, form.Label8,
                                                    form.L_D1xmin, form.Label10, form.L_D1xmax}
                      : std::vector<const QLabel *>{form.L_D2max,  form.L_D2min, form.Label9,
                                                    form.L_D2xmin, form.Label11, form.L_D2xmax};
            std::erase_if(labels,
                          [](const QLabel *label) { return label->text().trimmed().isEmpty(); });
            ASSERT_EQ(layout.texts.size(), labels.size());
            for (std::size_t i = 0; i < labels.size(); ++i) {
                SCOPED_TRACE(labels[i]->text().toStdString());
                EXPECT_EQ(layout.texts[i].text, labels[i]->text());
                EXPECT_EQ(layout.texts[i].box.translated(pane->pos() - layout.pane),
                          labels[i]->geometry());
            }
        }
    }
}
