#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"

namespace {
// A shown window after a run with "Hide results" unticked over N grid
// intervals of [0, 10] with h = 0.001.
struct ShownRun
{
    explicit ShownRun(const char *n)
    {
        setDecimalSeparator('.');
        // Activating the window resets the display: before the run.
        form.show();
        QApplication::processEvents();
        form.BegX->setText(QStringLiteral("0"));
        form.EndX->setText(QStringLiteral("10"));
        form.GridN->setText(QString::fromLatin1(n));
        form.Mesh->setText(QStringLiteral("0.001"));
        form.CheckBox1->setChecked(false);
        form.Start1Click(nullptr);
        QApplication::processEvents();
    }
    TForm1 form;
};

// The listing of a run, whatever its blocks, shows as the same lines one
// block a line do: the same view at the end of the run, pixel for pixel, and
// the same scroll range. From fewer lines than the view holds to listings of
// several pieces.
TEST(Listing, ShowsARunAsOneBlockALine)
{
    for (const char *n : {"1", "4", "13", "300", "12000"}) {
        SCOPED_TRACE(n);
        ShownRun run(n);
        TMemo *memo = run.form.Memo1;
        const QString text = memo->toPlainText();
        ASSERT_FALSE(text.isEmpty());

        TForm1 reference;
        reference.show();
        QApplication::processEvents();
        reference.Memo1->appendPlainText(text);
        QApplication::processEvents();
        ASSERT_EQ(reference.Memo1->blockCount(), text.count(u'\n') + 1);

        EXPECT_EQ(memo->verticalScrollBar()->maximum(),
                  reference.Memo1->verticalScrollBar()->maximum());
        EXPECT_EQ(memo->verticalScrollBar()->value(), reference.Memo1->verticalScrollBar()->value());
        EXPECT_EQ(memo->grab().toImage(), reference.Memo1->grab().toImage());
    }
}

// What leaves the memo has a line end between every two lines, as the memo
// shows them: a copy of all of it, and of a part that starts and ends inside
// a point's lines.
TEST(Listing, CopiesLinesWithLineEnds)
{
    ShownRun run("300");
    TMemo *memo = run.form.Memo1;
    const QString text = memo->toPlainText();
    ASSERT_EQ(text.count(u'\n'), 3 * 301 - 1);
    EXPECT_FALSE(text.contains(QChar::LineSeparator));

    memo->selectAll();
    memo->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    QTextCursor part = memo->textCursor();
    part.setPosition(static_cast<int>(text.indexOf(u'\n') + 3));
    part.setPosition(static_cast<int>(text.indexOf(u'\n', text.size() / 2) + 3), QTextCursor::KeepAnchor);
    memo->setTextCursor(part);
    memo->copy();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, text.mid(part.selectionStart(), part.selectionEnd() - part.selectionStart()));
    EXPECT_GT(copied.count(u'\n'), 100);
}
} // namespace
