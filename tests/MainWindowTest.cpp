#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "Menus.h"
#include "ModalWatcher.h"
#include "app/About/About.h"
#include "app/MainWindow.h"
#include "widgets/FileDialogs.h"

namespace {
// A control's rectangle in the client area, whose top-left corner is the
// window's left edge under the menu bar.
QRect clientRect(const TForm1 &form, const QWidget *control)
{
    const QPoint topLeft = control->mapTo(&form, QPoint(0, 0));
    return {topLeft - QPoint(0, form.MainMenu1->height()), control->size()};
}

std::string text(const QString &s)
{
    return s.toStdString();
}
} // namespace

TEST(MainWindow, ClientAreaUnderTheMenuBarHoldsEveryControlAtItsPlace)
{
    TForm1 form;
    showActive(form);

    EXPECT_EQ(form.width(), 670);
    EXPECT_EQ(form.height() - form.MainMenu1->height(), 488);
    EXPECT_EQ(form.MainMenu1->geometry().topLeft(), QPoint(0, 0));

    struct Row
    {
        const char *name;
        const QWidget *control;
        QRect place;
    } rows[] = {
        {"BegX", form.BegX, {127, 12, 121, 24}},
        {"EndX", form.EndX, {127, 44, 121, 24}},
        {"GridN", form.GridN, {174, 77, 73, 24}},
        {"Mesh", form.Mesh, {126, 109, 121, 24}},
        {"Bevel1", form.Bevel1, {8, 146, 241, 2}},
        {"CheckBox1", form.CheckBox1, {9, 152, 97, 17}},
        {"CheckBox2", form.CheckBox2, {105, 151, 97, 17}},
        {"CheckBox3", form.CheckBox3, {196, 150, 61, 17}},
        {"ValueX", form.ValueX, {129, 173, 121, 24}},
        {"ValueF", form.ValueF, {129, 200, 121, 24}},
        {"Memo1", form.Memo1, {10, 249, 241, 208}},
        {"Difference1", form.Difference1, {328, 8, 321, 185}},
        {"Difference2", form.Difference2, {328, 248, 321, 185}},
        {"StatusBar1", form.StatusBar1, {0, 469, 670, 19}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clientRect(form, row.control), row.place);
    }
}

TEST(MainWindow, LabelsStandAtTheirPlacesWithTheirCaptions)
{
    TForm1 form;
    form.show();

    struct Row
    {
        const char *name;
        const TLabel *label;
        QPoint topLeft;
        const char *caption;
    } rows[] = {
        {"Label1", form.Label1, {8, 16}, "Starting point for X :"},
        {"Label2", form.Label2, {8, 48}, "Final point for X:"},
        {"Label3", form.Label3, {8, 80}, "Number of grid-points for X:"},
        {"Label4", form.Label4, {8, 112}, "Mesh width:"},
        {"Label5", form.Label5, {7, 177}, "Argument value (X):"},
        {"Label6", form.Label6, {7, 203}, "Function value f(X):"},
        {"Label7", form.Label7, {13, 231}, "     Numerical    Analytic    Difference"},
        {"Label8", form.Label8, {284, 96}, "|f'-g1|"},
        {"Label9", form.Label9, {280, 330}, "|f''-g2|"},
        {"Label10", form.Label10, {484, 197}, "X"},
        {"Label11", form.Label11, {488, 436}, "X"},
        {"L_D1max", form.L_D1max, {267, 9}, "          "},
        {"L_D1min", form.L_D1min, {268, 179}, "          "},
        {"L_D1xmin", form.L_D1xmin, {328, 195}, "   "},
        {"L_D1xmax", form.L_D1xmax, {633, 195}, "   "},
        {"L_D2max", form.L_D2max, {268, 247}, "          "},
        {"L_D2min", form.L_D2min, {264, 420}, "           "},
        {"L_D2xmin", form.L_D2xmin, {328, 435}, "   "},
        {"L_D2xmax", form.L_D2xmax, {633, 435}, "   "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clientRect(form, row.label).topLeft(), row.topLeft);
        EXPECT_EQ(text(row.label->text()), row.caption);
        EXPECT_EQ(row.label->textFormat(), Qt::PlainText);
    }
}

// The window font must leave every caption clear of the control beside it:
// the parameter labels of their fields, the plot captions and the widest
// axis labels of their panes, the check boxes' texts of their neighbours.
TEST(MainWindow, CaptionsFitWhereTheLayoutPutsThem)
{
    TForm1 form;
    form.show();
    // The widest texts the plot step writes: "%10.1e" of a negative value
    // and the general form of a long offset.
    for (TLabel *axis : {form.L_D1max, form.L_D1min, form.L_D2max, form.L_D2min})
        axis->setText(QStringLiteral(" -3.2E-012"));
    form.L_D1xmax->setText(QStringLiteral("10"));
    form.L_D2xmax->setText(QStringLiteral("10"));

    struct Row
    {
        const char *name;
        const QWidget *caption;
        const QWidget *neighbour; // stands right of the caption
    } rows[] = {
        {"Label1", form.Label1, form.BegX},          {"Label2", form.Label2, form.EndX},
        {"Label3", form.Label3, form.GridN},         {"Label4", form.Label4, form.Mesh},
        {"Label5", form.Label5, form.ValueX},        {"Label6", form.Label6, form.ValueF},
        {"Label8", form.Label8, form.Difference1},   {"Label9", form.Label9, form.Difference2},
        {"L_D1max", form.L_D1max, form.Difference1}, {"L_D1min", form.L_D1min, form.Difference1},
        {"L_D2max", form.L_D2max, form.Difference2}, {"L_D2min", form.L_D2min, form.Difference2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_LT(clientRect(form, row.caption).right(), clientRect(form, row.neighbour).left());
    }
    // The column heading spans the listing, the x labels stay in the window.
    EXPECT_LE(clientRect(form, form.Label7).right(), clientRect(form, form.Memo1).right());
    EXPECT_LE(clientRect(form, form.L_D2xmax).right(), 669);
    // Each check box's text ends before the next box begins.
    EXPECT_LE(form.CheckBox1->sizeHint().width(), 105 - 9);
    EXPECT_LE(form.CheckBox2->sizeHint().width(), 196 - 105);
    EXPECT_LE(form.CheckBox3->sizeHint().width(), 61);
    // One line of text fits the status bar.
    EXPECT_LE(form.StatusBar1->fontMetrics().height(), 19);
}

TEST(MainWindow, StartsWithItsInitialContentsAndTheResetDisplay)
{
    TForm1 form;
    EXPECT_EQ(text(form.windowTitle()), "Slopewise");
    EXPECT_EQ(form.pos(), QPoint(235, 126));
    EXPECT_EQ(text(form.BegX->text()), "0.");
    EXPECT_EQ(text(form.EndX->text()), "10.");
    EXPECT_EQ(text(form.GridN->text()), "500");
    EXPECT_EQ(text(form.Mesh->text()), "0.001");
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox2->isChecked());
    EXPECT_TRUE(form.CheckBox3->isChecked());
    EXPECT_EQ(text(form.CheckBox1->text()), "Hide results");
    EXPECT_EQ(text(form.CheckBox2->text()), "Log scale");
    EXPECT_EQ(text(form.CheckBox3->text()), "Lines");
    // Before the first activation the value fields are empty as laid out.
    EXPECT_EQ(text(form.ValueX->text()), "");
    EXPECT_EQ(text(form.ValueF->text()), "");
    EXPECT_EQ(text(form.StatusBar1->SimpleText()), "Now you could change the parameters");
    EXPECT_TRUE(form.StatusBar1->isSizeGripEnabled());
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(text(form.SaveDialog1->DefaultExt), "dat");
    EXPECT_TRUE(form.Run.X0 == 0 && form.Run.X1 == 0 && form.Run.NGrid == 0 && form.Run.H == 0);
    EXPECT_TRUE(form.Run.Diff1.empty() && form.Run.Diff2.empty());

    showActive(form);
    EXPECT_EQ(QApplication::focusWidget(), form.BegX);
    EXPECT_EQ(text(form.ValueX->text()), " ");
    EXPECT_EQ(text(form.ValueF->text()), " ");
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    ASSERT_TRUE(form.Difference1->hasCanvas() && form.Difference2->hasCanvas());
    const TCanvas &pane = form.Difference1->Canvas();
    EXPECT_EQ(pane.pixel(0, 0), clBlack);
    EXPECT_EQ(pane.pixel(pane.Width() / 2, pane.Height() / 2), clWhite);
}

TEST(MainWindow, TabWalksTheFieldsInOrderAndLeavesTheMemo)
{
    TForm1 form;
    showActive(form);
    const QWidget *const forward[] = {form.EndX,      form.GridN,  form.Mesh,      form.Memo1,
                                      form.ValueX,    form.ValueF, form.CheckBox1, form.CheckBox2,
                                      form.CheckBox3, form.BegX};
    for (const QWidget *expected : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << QApplication::focusWidget()->metaObject()->className();
    }
    EXPECT_EQ(form.Memo1->toPlainText().indexOf(u'\t'), -1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.CheckBox3);
    EXPECT_EQ(form.StatusBar1->focusPolicy(), Qt::NoFocus);
}

TEST(MainWindow, MenuBarHasFileStartClearHelpWithAccessKeysOnly)
{
    TForm1 form;
    struct Row
    {
        QAction *action;
        const char *caption;
        const QMenu *submenu;
    };
    // The bar's four entries in order, then the items of the two submenus.
    const Row rows[] = {{form.File1->menuAction(), "&File", form.File1},
                        {form.Start1, "&Start", nullptr},
                        {form.Clear1, "&Clear", nullptr},
                        {form.Help2->menuAction(), "&Help", form.Help2},
                        {form.Open1, "&Open", nullptr},
                        {form.OpenStudy1, "Open Stud&y\u2026", nullptr},
                        {form.Save2, "&Save", nullptr},
                        {form.Exit1, "E&xit", nullptr},
                        {form.About1, "&About...", nullptr}};

    ASSERT_EQ(form.MainMenu1->actions().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.MainMenu1->actions()[i], rows[i].action) << rows[i].caption;
    EXPECT_EQ(form.File1->actions(),
              (QList<QAction *>{form.Open1, form.OpenStudy1, form.Save2, form.Exit1}));
    EXPECT_EQ(form.Help2->actions(), QList<QAction *>{form.About1});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(text(row.action->text()), row.caption);
        EXPECT_EQ(row.action->menu(), row.submenu);
        EXPECT_TRUE(row.action->shortcut().isEmpty());
        EXPECT_FALSE(row.action->isSeparator());
        EXPECT_TRUE(row.action->isEnabled());
    }
}

TEST(MainWindow, EachCommandRunsItsHandler)
{
    TForm1 form;
    showActive(form);
    form.Memo1->setPlainText(QStringLiteral("marker"));
    form.StatusBar1->setSimpleText(QStringLiteral("marker"));

    form.Clear1->trigger();
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(text(form.StatusBar1->SimpleText()), "Now you could change the parameters");

    // Alt+C, the access key on the bar, runs Clear as well.
    form.Memo1->setPlainText(QStringLiteral("marker"));
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());

    // Open and Save show their file dialogs (cancelled here), About its box.
    struct Row
    {
        const char *name;
        QAction *action;
        std::function<bool(QWidget *)> isItsWindow;
    } rows[] = {
        {"Open", form.Open1,
         [](QWidget *w) {
             auto *dialog = qobject_cast<QFileDialog *>(w);
             return dialog && dialog->acceptMode() == QFileDialog::AcceptOpen;
         }},
        {"Save", form.Save2,
         [](QWidget *w) {
             auto *dialog = qobject_cast<QFileDialog *>(w);
             return dialog && dialog->acceptMode() == QFileDialog::AcceptSave;
         }},
        {"About", form.About1, [](QWidget *w) { return dynamic_cast<TAboutBox *>(w) != nullptr; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bool shown = false;
        ModalWatcher watcher([&](QWidget *modal) {
            shown = row.isItsWindow(modal);
            static_cast<QDialog *>(modal)->reject();
        });
        row.action->trigger();
        EXPECT_TRUE(shown);
    }
    // A cancelled Open reports "File not found" in a box without owner.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            box->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    form.Exit1->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST(MainWindow, TheResetRunsAtTheFirstActivationOnly)
{
    TForm1 form;
    showActive(form);
    EXPECT_EQ(text(form.ValueX->text()), " ");
    form.Memo1->setPlainText(QStringLiteral("marker"));
    form.ValueX->setText(QStringLiteral("0.5"));

    // Another window takes the focus, then the main window gets it back.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Minimized and restored.
    form.showMinimized();
    form.showNormal();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    EXPECT_EQ(text(form.Memo1->toPlainText()), "marker");
    EXPECT_EQ(text(form.ValueX->text()), "0.5");
}

TEST(MainWindow, ScrollBarsAppearWhenTheWindowIsSmallerThanItsContents)
{
    TForm1 form;
    showActive(form);
    auto *scroll = qobject_cast<QScrollArea *>(form.centralWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    form.resize(400, 300);
    QApplication::processEvents();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    // The status bar keeps the bottom edge.
    EXPECT_EQ(form.StatusBar1->geometry().bottom(), form.height() - 1);
}

// Letters in a field: Start, chosen by its access key, ends in the error box;
// the status line keeps what the run last set, and the window is active and
// usable again once the box is closed.
TEST(MainWindow, AnErrorDuringStartIsShownInTheErrorBoxAndTheWindowStaysUsable)
{
    TForm1 form;
    showActive(form);
    form.GridN->setText(QStringLiteral("abc"));
    std::string shown;
    ModalWatcher watcher([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        shown = text(box->text());
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(watcher.seen(), 1);
    EXPECT_EQ(shown, "'abc' is not a valid integer value.");
    EXPECT_EQ(text(form.StatusBar1->SimpleText()), "Calculations are in progress");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    form.GridN->setText(QStringLiteral("10"));
    form.CheckBox1->setChecked(false);
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(text(form.StatusBar1->SimpleText()), "Now you could change the parameters");
    EXPECT_EQ(text(form.L_D1xmax->text()), "10");
    // A value too long for its field shows from its first character.
    EXPECT_EQ(text(form.ValueF->text()), "-0.54402111088937");
    EXPECT_EQ(form.ValueF->cursorPosition(), 0);
}
