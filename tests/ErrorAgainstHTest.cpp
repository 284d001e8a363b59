#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Menus.h"
#include "app/MainWindow.h"
#include "compute/Sweep.h"
#include "display/MeshText.h"
#include "display/StudyFigure.h"
#include "experiments/Study.h"
#include "platform/DecimalSeparator.h"
#include "platform/NumberText.h"
#include "views/StudyWindow.h"

namespace {
class ErrorAgainstHView : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setDecimalSeparator('.');
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // A double click on the first pane at a place in its logical pixels.
    void doubleClickPane(QPoint place)
    {
        QTest::mouseDClick(form.Difference1, Qt::LeftButton, {}, place);
    }

    // Opens the first pane's menu at a place and returns the captions of its
    // items, after choosing the first one with the keyboard.
    QStringList chooseFromPaneMenu(QPoint place)
    {
        return chooseFromMenu([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, place,
                                    form.Difference1->mapToGlobal(place));
            QApplication::sendEvent(form.Difference1, &event);
        });
    }

    // Asks for a menu by `ask`, then returns its captions ("" for a
    // separator) after choosing the item that opens Error against h.
    template <typename Ask> QStringList chooseFromMenu(Ask ask)
    {
        QStringList captions;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *item = nullptr;
            for (QAction *action : menu->actions()) {
                captions << action->text();
                if (action->text().startsWith(QStringLiteral("Error Against &h")))
                    item = action;
            }
            menu->close();
            if (item)
                item->trigger();
        });
        ask();
        return captions;
    }

    TForm1 form;
};

// Whether a column of the image (device pixels) holds, within the rows
// given, at least `least` pixels whose `strong` channel stands clearly above
// the other two (antialiased lines blend their colour with the white around
// them); teal: green and blue both well above red, as the Mesh line is
// drawn (where a green and a blue curve cross, a pixel or two blend to
// teal too).
enum class Channel { teal, blue };

bool columnHolds(const QImage &image, int column, int top, int bottom, Channel strong,
                 int least = 1)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        const QColor c = image.pixelColor(column, y);
        const int r = c.red(), g = c.green(), b = c.blue();
        if (strong == Channel::teal ? g > r + 40 && b > r + 40 && std::abs(g - b) < 30
                                    : b > r + 60 && b > g + 60)
            ++count;
    }
    return count >= least;
}
} // namespace

// Before any run the panes name x0 as Start converts BegX (0 when BegX holds
// no number); a second request updates the one window.
TEST_F(ErrorAgainstHView, DoubleClickOnAPaneOpensTheWindowAtX0BeforeAnyRun)
{
    doubleClickPane({100, 50});
    StudyWindow *view = form.ErrorStudy1;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Error study"));
    EXPECT_EQ(view->x(), 0);
    // The main window's own experiment: central f' and three-point f'' in x87.
    ASSERT_EQ(view->curves().overH.size(), 2u);
    EXPECT_EQ(view->curves().chosen.names,
              (std::vector<std::string>{"f\u2032 central, x87", "f\u2033 three-point, x87"}));
    EXPECT_EQ(view->curves().overH[0].points.size(), std::size_t(kSweepPoints));

    struct Row
    {
        const char *begX;
        double x;
    } rows[] = {{"2.5", 2.5}, {" -1E-3 ", -0.001}, {"abc", 0}, {"1E400", 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.begX);
        form.BegX->setText(QString::fromLatin1(row.begX));
        doubleClickPane({100, 50});
        EXPECT_EQ(form.ErrorStudy1, view) << "a second window was made";
        EXPECT_EQ(view->x(), row.x);
    }
}

// After a run the panes name the grid point drawn nearest to the pointer:
// the default run (0 to 10, 500 points) puts point i in column
// round(32.2 * 0.02 i); column 160 holds points 248 and 249, the first is
// x = 4.96.
TEST_F(ErrorAgainstHView, ThePaneMenuNamesTheGridPointUnderThePointerAndOpensTheWindow)
{
    form.Start1Click(nullptr);
    form.BegX->setText(QStringLiteral("7")); // no longer the run's X0
    const QStringList captions = chooseFromPaneMenu({160, 90});
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("&Copy Image"), QString::fromUtf8("&Save Image As\u2026"),
                           QString(), QStringLiteral("Error Against &h at x = 4.96")}));
    ASSERT_NE(form.ErrorStudy1, nullptr);
    EXPECT_TRUE(form.ErrorStudy1->isVisible());
    EXPECT_EQ(form.ErrorStudy1->x(), 4.96);

    doubleClickPane({0, 90});
    EXPECT_EQ(form.ErrorStudy1->x(), 0);
    doubleClickPane({320, 90}); // column 320 holds points 497 (9.94) and 498
    EXPECT_EQ(form.ErrorStudy1->x(), 9.94);

    setDecimalSeparator(',');
    EXPECT_EQ(chooseFromPaneMenu({160, 90}).last(), QStringLiteral("Error Against &h at x = 4,96"));
    setDecimalSeparator('.');
}

// Shift+F10 and the menu key open the pane's menu at the pointer while it
// is over a pane, whatever control has the focus.
TEST_F(ErrorAgainstHView, ThePaneMenuOpensFromTheKeyboardWithThePointerOverAPane)
{
    form.Start1Click(nullptr);
    TImage *pane = form.Difference2;
    QCursor::setPos(pane->mapToGlobal(QPoint(160, 92)));
    const QString expected = QStringLiteral("Error Against &h at x = 4.96");
    EXPECT_EQ(
        chooseFromMenu([&] { QTest::keyClick(form.BegX, Qt::Key_F10, Qt::ShiftModifier); }).last(),
        expected);
    ASSERT_NE(form.ErrorStudy1, nullptr);
    EXPECT_EQ(form.ErrorStudy1->x(), 4.96);
    form.ErrorStudy1->close();
    EXPECT_EQ(chooseFromMenu([&] { sendMenuKey(form.BegX); }).last(), expected);
    EXPECT_TRUE(form.ErrorStudy1->isVisible());
}

TEST_F(ErrorAgainstHView, EscClosesTheWindow)
{
    form.showErrorAgainstH(1);
    StudyWindow *view = form.ErrorStudy1;
    // The offscreen platform may leave the main window active; activate the
    // view as the window manager does.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view; }));
    view->hPlot->setFocus();
    QTest::keyClick(view->hPlot, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(form.isVisible());
}

// A click in the h plot writes the h under the pointer, to two digits, into
// Mesh and the window's h field; it starts no run. A click outside the plot
// area does nothing.
TEST_F(ErrorAgainstHView, AClickInThePlotSetsTheMeshFieldAndStartsNoRun)
{
    form.showErrorAgainstH(1);
    StudyWindow *view = form.ErrorStudy1;
    StudyPlot *plot = view->hPlot;
    const QSizeF size(plot->size());
    const QRectF area = figurePlotArea(plot->figure(), size);
    const QPoint place(qRound(figurePlace(plot->figure(), size, 1E-5, 1).x()),
                       qRound(area.center().y()));
    QTest::mouseClick(plot, Qt::LeftButton, {}, place);

    const std::string mesh = form.Mesh->text().toStdString();
    const std::optional<double> under = plot->valueAt(QPointF(place));
    ASSERT_TRUE(under);
    EXPECT_EQ(mesh, meshTextFor(*under, '.'));
    EXPECT_EQ(view->hField->text().toStdString(), mesh);
    const double h = static_cast<double>(StrToFloat(mesh, '.'));
    EXPECT_GT(h, 0.9E-5);
    EXPECT_LT(h, 1.1E-5);
    EXPECT_EQ(view->curves().choice.alongH, h);
    EXPECT_FALSE(form.LastPlot.has_value()) << "the click ran the plot step";
    EXPECT_EQ(form.StatusBar1->SimpleText(), QStringLiteral("Now you could change the parameters"));
    EXPECT_EQ(form.Memo1->toPlainText(), QString());

    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(int(area.left()) - 10, place.y()));
    EXPECT_EQ(form.Mesh->text().toStdString(), mesh);
}

// The Mesh field's h stands as a teal dashed line in the h plot and moves
// with the field's text; a text without a number leaves the last h.
TEST_F(ErrorAgainstHView, TheMeshLineFollowsTheMeshField)
{
    form.showErrorAgainstH(1);
    StudyPlot *plot = form.ErrorStudy1->hPlot;
    const QSizeF size(plot->size());
    const auto hasLine = [&](double h) {
        const QRectF area = figurePlotArea(plot->figure(), size);
        const int top = int(area.top()) + 2, bottom = int(area.bottom()) - 2;
        const int column = qRound(figurePlace(plot->figure(), size, h, 1).x());
        const QImage image = plot->image();
        // The dashed line: teal over about half the plot's height.
        const int least = (bottom - top) / 4;
        return columnHolds(image, column, top, bottom, Channel::teal, least) ||
               columnHolds(image, column - 1, top, bottom, Channel::teal, least);
    };
    form.Mesh->setText(QStringLiteral("1E-8"));
    EXPECT_TRUE(hasLine(1E-8));
    EXPECT_FALSE(hasLine(1E-2));
    form.Mesh->setText(QStringLiteral("0.01"));
    EXPECT_TRUE(hasLine(1E-2));
    EXPECT_FALSE(hasLine(1E-8));
    form.Mesh->setText(QStringLiteral("no number"));
    EXPECT_TRUE(hasLine(1E-2));
}

TEST_F(ErrorAgainstHView, ItsMenuCopiesAndSavesThePictureAsPng)
{
    form.showErrorAgainstH(1);
    StudyWindow *view = form.ErrorStudy1;
    StudyPlot *plot = view->hPlot;
    QStringList captions;
    for (QAction *action : plot->contextMenu()->actions())
        captions << action->text();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("&Copy Image"), QString::fromUtf8("&Save Image As\u2026"),
                           QString::fromUtf8("&Export Figure\u2026"),
                           QString::fromUtf8("Save &Data As CSV\u2026")}));

    // The menu key and Shift+F10 open the menu too.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view; }));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                              plot->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(plot, &menuKey);
    EXPECT_TRUE(QTest::qWaitFor([&] { return plot->contextMenu()->isVisible(); }));
    plot->contextMenu()->close();
    QTest::keyClick(plot, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return plot->contextMenu()->isVisible(); }));
    plot->contextMenu()->close();

    const QSize pixels = plot->size() * plot->devicePixelRatioF();
    plot->copyImage();
    EXPECT_EQ(QApplication::clipboard()->image().size(), pixels);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("errorh.png"));
    for (const qreal ratio : {1.0, 2.0}) {
        ASSERT_TRUE(plot->save(name, ratio));
        QImage saved(name, "PNG");
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.size(), plot->size() * ratio);
    }
    EXPECT_FALSE(plot->save(folder.filePath(QStringLiteral("no folder/errorh.png"))));
}

// Save Image As... offers PNG at 1x and 2x and SVG: a name typed without an
// ending under the SVG filter is saved as name.svg, the picture as vectors
// that parse as XML and render, with its title line as text.
TEST_F(ErrorAgainstHView, SaveImageAsWritesTheSvgPicture)
{
    form.showErrorAgainstH(1);
    StudyPlot *plot = form.ErrorStudy1->hPlot;
    QAction *save = nullptr;
    for (QAction *action : plot->contextMenu()->actions())
        if (action->text() == QString::fromUtf8("&Save Image As\u2026"))
            save = action;
    ASSERT_NE(save, nullptr);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        dialog->selectNameFilter(filters.value(2));
        dialog->selectFile(folder.filePath(QStringLiteral("errorh")));
        static_cast<QDialog *>(dialog)->accept();
    });
    save->trigger();
    EXPECT_EQ(filters, (QStringList{QStringLiteral("PNG image (*.png)"),
                                    QStringLiteral("PNG image at double size (*.png)"),
                                    QStringLiteral("SVG image (*.svg)")}));

    const QString name = folder.filePath(QStringLiteral("errorh.svg"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts << xml.readElementText();
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("sin x, error against h at x = 1")))
        << texts.join('|').toStdString();
    QSvgRenderer renderer(name);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), plot->size()));
}

// Each save command offers the name it saved last: after a CSV, Save Image
// As still offers the picture's name and Save Data As the CSV's.
TEST_F(ErrorAgainstHView, SaveCommandsOfferTheirOwnLastNames)
{
    form.showErrorAgainstH(1);
    StudyPlot *plot = form.ErrorStudy1->hPlot;
    const auto entry = [&](const char *text) {
        for (QAction *action : plot->contextMenu()->actions())
            if (action->text() == QString::fromUtf8(text))
                return action;
        return static_cast<QAction *>(nullptr);
    };
    QAction *saveImage = entry("&Save Image As\u2026");
    QAction *saveData = entry("Save &Data As CSV\u2026");
    ASSERT_NE(saveImage, nullptr);
    ASSERT_NE(saveData, nullptr);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Answers the next save dialog with `name`; returns the name it offered.
    const auto saveAs = [&](QAction *action, const QString &name) {
        QString offered;
        bool answered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered)
                return;
            answered = true;
            const QStringList chosen = dialog->selectedFiles();
            offered = chosen.isEmpty() ? QString() : QFileInfo(chosen.constFirst()).fileName();
            dialog->selectFile(folder.filePath(name));
            static_cast<QDialog *>(dialog)->accept();
        });
        poll.start(5);
        action->trigger();
        EXPECT_TRUE(answered) << "no save dialog opened";
        return offered.toStdString();
    };
    saveAs(saveImage, QStringLiteral("picture.png"));
    saveAs(saveData, QStringLiteral("curves.csv"));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("curves.csv"))));
    // New names the second time, so that no question about replacing a file
    // comes up.
    EXPECT_EQ(saveAs(saveImage, QStringLiteral("picture2.png")), "picture.png");
    EXPECT_EQ(saveAs(saveData, QStringLiteral("curves2.csv")), "curves.csv");
}
