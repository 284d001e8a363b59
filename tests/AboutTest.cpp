/*
 * Tests the About box on its own and as the program shows it. The first two tests build the box
 * directly and read its texts, geometry and focus policies. The others open it through
 * ShowAboutBox or the Help menu, calls that block until the box closes, so a ModalWatcher made
 * beforehand runs a callback on the open box that checks it and then closes it. What the callback
 * stores in local variables is judged after the blocking call returns.
 */
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "ModalWatcher.h"
#include "app/About/About.h"
#include "app/MainWindow.h"

namespace {
// Plain strings compare by content with the literals in the tests and are printed readably by a
// failing check.
std::string text(const QString &s)
{
    return s.toStdString();
}

// Where a label's text puts ink in its window: a plain-text label draws its
// caption from its top-left corner, the baseline one ascent down.
QRect inkRect(const QLabel *label)
{
    // The tight rectangle is measured from the baseline, so its top is negative. For a label at y
    // = 24 with an ascent of 12, ink that begins 9 above the baseline has its top at 24 + 12 - 9 =
    // 27.
    const QFontMetrics metrics(label->font());
    return metrics.tightBoundingRect(label->text())
        .translated(label->pos() + QPoint(0, metrics.ascent()));
}
} // namespace

TEST(AboutBox, ComponentsStandAtTheirPlacesWithTheirTexts)
{
    TAboutBox box;
    box.show();
    EXPECT_EQ(text(box.windowTitle()), "About Slopewise");
    EXPECT_EQ(box.size(), QSize(344, 336));
    // Equal least and greatest sizes mean the user cannot resize the box, which the fixed
    // positions below rely on.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());

    // A null caption marks a row whose wording is left open: the loop then asks only for a text
    // that is not empty and has no line break.
    struct Row
    {
        const char *name;
        const TLabel *label;
        QPoint topLeft;
        const char *caption;
    } rows[] = {
        {"SKUName", box.SKUName, {15, 4}, "Slopewise"},
        {"Label7", box.Label7, {16, 24}, "This program calculates first and second derivatives"},
        {"Label8",
         box.Label8,
         {16, 40},
         "of the function f(x)=sin(x)  in the given  interval x with"},
        {"Label9", box.Label9, {16, 56}, "with the help of two-point and three-point methods,"},
        {"Label10",
         box.Label10,
         {16, 72},
         "respectively. The true derivatives g1(x) and g2(x) are"},
        {"Label11",
         box.Label11,
         {16, 88},
         "also calculated and the differences |f'(x)-g1(x)| and "},
        {"Label12",
         box.Label12,
         {16, 104},
         "|f''(x)-g2(x)| are plotted as functions of x for the given"},
        {"Label13", box.Label13, {16, 120}, "mesh width h."},
        {"Version", box.Version, {44, 150}, "Version 1.0 (February 2, 2000)"},
        {"Label1", box.Label1, {21, 175}, nullptr},
        {"Label2", box.Label2, {45, 191}, nullptr},
        {"Label3", box.Label3, {45, 207}, nullptr},
        {"Label4", box.Label4, {46, 223}, nullptr},
        {"Label5", box.Label5, {45, 246}, nullptr},
        {"Label6", box.Label6, {45, 262}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.label->pos(), row.topLeft);
        if (row.caption) {
            EXPECT_EQ(text(row.label->text()), row.caption);
        } else { // a credit line of one line of its own
            EXPECT_FALSE(row.label->text().isEmpty() || row.label->text().contains(u'\n'));
        }
        // Nothing is cut off at the box's edge or overlaps another line.
        EXPECT_TRUE(QRect(0, 0, 344, 336).contains(row.label->geometry()));
        // TLabel sizes itself when its text or font is set; a label resized by other means would
        // fail here.
        EXPECT_EQ(row.label->geometry().size(), row.label->sizeHint());
        // Ink is compared rather than geometry because the text lines stand as little as 16 pixels
        // apart: labels higher than that overlap as rectangles while their glyphs stay clear of
        // each other.
        for (const Row &other : rows) {
            if (&other != &row) {
                EXPECT_FALSE(inkRect(row.label).intersects(inkRect(other.label))) << other.name;
            }
        }
    }
    EXPECT_TRUE(box.Label6->text().contains(QStringLiteral("@example.org")));
    // pixelSize() is -1 for a font set in points, so these comparisons need the larger fonts to be
    // set in pixels.
    EXPECT_GT(box.SKUName->font().pixelSize(), box.Version->font().pixelSize());
    EXPECT_GT(box.Version->font().pixelSize(), box.Label1->font().pixelSize());
    EXPECT_EQ(box.Bevel1->geometry(), QRect(14, 143, 309, 3));
    EXPECT_EQ(box.OKButton->geometry(), QRect(120, 300, 92, 31));
    EXPECT_EQ(text(box.OKButton->text()), "OK");
    EXPECT_TRUE(box.OKButton->isDefault());
}

TEST(AboutBox, OnlyTheOkButtonTakesTheFocus)
{
    TAboutBox box;
    for (const QWidget *child : box.findChildren<QWidget *>()) {
        SCOPED_TRACE(child->metaObject()->className());
        // Comparing the two conditions checks both directions: a child that takes focus must be
        // the OK button, and the OK button must take it.
        EXPECT_EQ(child->focusPolicy() == Qt::NoFocus, child != box.OKButton);
    }
}

// Each way of closing ends the modal showing, destroys the box and makes the
// main window active again; the box was modal, centred on the screen and had
// its focus on OK while shown.
TEST(AboutBox, ClosesByEveryWayAndIsDestroyed)
{
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The keys go to the focused OK button. It handles Enter and Space as clicks, but leaves Esc
    // to its parent, the dialog, which rejects.
    const std::pair<const char *, std::function<void(TAboutBox *)>> ways[] = {
        {"OK clicked", [](TAboutBox *box) { QTest::mouseClick(box->OKButton, Qt::LeftButton); }},
        {"Enter", [](TAboutBox *box) { QTest::keyClick(box->OKButton, Qt::Key_Return); }},
        {"Space", [](TAboutBox *box) { QTest::keyClick(box->OKButton, Qt::Key_Space); }},
        {"Esc", [](TAboutBox *box) { QTest::keyClick(box->OKButton, Qt::Key_Escape); }},
        {"close box", [](TAboutBox *box) { box->close(); }},
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const auto &way : ways) {
        SCOPED_TRACE(way.first);
        const std::function<void(TAboutBox *)> &close = way.second;
        // A QPointer turns null when its object is destroyed, which lets the check after
        // ShowAboutBox see whether the box is gone without touching freed memory.
        QPointer<TAboutBox> shown;
        ModalWatcher watcher([&](QWidget *modal) {
            shown = dynamic_cast<TAboutBox *>(modal);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
            // Centred by the outer frame on the whole screen, with halves rounded as integers: a
            // 344 by 336 frame on an 800 by 600 screen stands at (228, 132).
            EXPECT_EQ(shown->frameGeometry().topLeft(),
                      screen.topLeft() +
                          QPoint((screen.width() - shown->frameGeometry().width()) / 2,
                                 (screen.height() - shown->frameGeometry().height()) / 2));
            // A box counts as active for its window as soon as its owner is;
            // the box itself takes the focus a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == shown; }));
            EXPECT_EQ(QApplication::focusWidget(), shown->OKButton);
            // Comes last, since the checks above need the box open and focused.
            close(shown);
        });
        ShowAboutBox();
        EXPECT_EQ(watcher.seen(), 1);
        EXPECT_TRUE(shown.isNull()) << "the box outlives its showing";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
}

TEST(AboutBox, EachOpeningBuildsAFreshBox)
{
    ModalWatcher first([](QWidget *modal) {
        auto *box = dynamic_cast<TAboutBox *>(modal);
        ASSERT_TRUE(box);
        box->Label1->setText(QStringLiteral("changed"));
        box->reject();
    });
    ShowAboutBox();
    std::string credit;
    ModalWatcher second([&](QWidget *modal) {
        auto *box = dynamic_cast<TAboutBox *>(modal);
        ASSERT_TRUE(box);
        credit = text(box->Label1->text());
        box->reject();
    });
    ShowAboutBox();
    EXPECT_EQ(second.seen(), 1);
    // Both checks are needed: had the second callback not stored a text, the empty string would
    // still differ from "changed".
    EXPECT_NE(credit, "changed");
    EXPECT_FALSE(credit.empty());
}

// Help > About... shows the box over the main window, whose display is the
// same after the box has closed and the window is active again: no reset.
TEST(AboutBox, ClosingLeavesTheMainWindowAsItWas)
{
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Memo1->setPlainText(QStringLiteral("listing"));
    form.ValueX->setText(QStringLiteral("0.5"));
    form.L_D1max->setText(QStringLiteral("  1.7E-007"));
    // The first Canvas() call creates the bitmap and later calls return the same one, so a pane
    // that was cleared or given a new bitmap would lose this red pixel.
    form.Difference1->Canvas().setPixel(10, 10, clRed);
    form.StatusBar1->setSimpleText(QStringLiteral("status"));

    // Starts false, so the test also fails if no box appears.
    bool mainWindowBlocked = false;
    ModalWatcher watcher([&](QWidget *modal) {
        mainWindowBlocked = dynamic_cast<TAboutBox *>(modal) && modal->parentWidget() == &form &&
                            QApplication::activeModalWidget() == modal;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    form.About1->trigger();
    EXPECT_EQ(watcher.seen(), 1);
    EXPECT_TRUE(mainWindowBlocked);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    EXPECT_EQ(text(form.Memo1->toPlainText()), "listing");
    EXPECT_EQ(text(form.ValueX->text()), "0.5");
    EXPECT_EQ(text(form.L_D1max->text()), "  1.7E-007");
    EXPECT_EQ(form.Difference1->Canvas().pixel(10, 10), clRed);
    EXPECT_EQ(text(form.StatusBar1->SimpleText()), "status");
}
