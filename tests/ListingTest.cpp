#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <QAccessible>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"

namespace {
// A shown window after a run with "Hide results" unticked over N grid
// intervals of [0, 10] with mesh width h.
struct ShownRun
{
    ShownRun(const char *n, const char *h)
    {
        setDecimalSeparator('.');
        // Activating the window resets the display: before the run.
        form.show();
        QApplication::processEvents();
        form.BegX->setText(QStringLiteral("0"));
        form.EndX->setText(QStringLiteral("10"));
        form.GridN->setText(QString::fromLatin1(n));
        form.Mesh->setText(QString::fromLatin1(h));
        form.CheckBox1->setChecked(false);
        form.Start1Click(nullptr);
        QApplication::processEvents();
    }
    TForm1 form;
};

// The listing of a run beside the same text in a memo one block a line,
// the way the memo takes text from appendPlainText. Each window takes a
// step while it is the active one and is looked at right after it: the
// memos must then show and hold the same.
class ListingBesideBlocks
{
  public:
    ListingBesideBlocks(const char *n, const char *h) : m_run(n, h)
    {
        // A cursor that does not blink shows the same in both memos.
        QApplication::setCursorFlashTime(0);
        const QString text = listing()->toPlainText();
        m_reference.show();
        QApplication::processEvents();
        blocks()->appendPlainText(text);
        // A run's lines are no edit to undo.
        blocks()->document()->clearUndoRedoStacks();
        both([](TMemo *) {});
    }
    ~ListingBesideBlocks() { QApplication::setCursorFlashTime(1000); }

    TMemo *listing() { return m_run.form.Memo1; }
    TMemo *blocks() { return m_reference.Memo1; }

    template <typename Step> void both(Step step)
    {
        m_shown = takeStep(listing(), step);
        m_expected = takeStep(blocks(), step);
    }

    // The two memos show the same pixels, view the same lines and hold the
    // same text and cursor.
    void expectSame(const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(m_shown.top, m_expected.top);
        EXPECT_EQ(m_shown.lastTop, m_expected.lastTop);
        EXPECT_EQ(m_shown.anchor, m_expected.anchor);
        EXPECT_EQ(m_shown.position, m_expected.position);
        EXPECT_EQ(m_shown.text, m_expected.text);
        EXPECT_TRUE(m_shown.image == m_expected.image);
        if (m_shown.image != m_expected.image && ++m_failures <= 3) {
            m_shown.image.save(QStringLiteral("/tmp/listing-shown-%1.png").arg(m_failures));
            m_expected.image.save(QStringLiteral("/tmp/listing-expected-%1.png").arg(m_failures));
        }
    }

    void scrollTo(int value)
    {
        both([value](TMemo *memo) { memo->verticalScrollBar()->setValue(value); });
    }

    void select(int anchor, int position)
    {
        both([anchor, position](TMemo *memo) {
            QTextCursor cursor = memo->textCursor();
            cursor.setPosition(anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            memo->setTextCursor(cursor);
        });
    }

  private:
    struct Look
    {
        QImage image;
        int top = 0;
        int lastTop = 0;
        int anchor = 0;
        int position = 0;
        QString text;
    };

    template <typename Step> static Look takeStep(TMemo *memo, Step step)
    {
        QWidget *window = memo->window();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        step(memo);
        QApplication::processEvents();
        return {memo->grab().toImage(),
                memo->verticalScrollBar()->value(),
                memo->verticalScrollBar()->maximum(),
                memo->textCursor().anchor(),
                memo->textCursor().position(),
                memo->toPlainText()};
    }

    ShownRun m_run;
    TForm1 m_reference;
    Look m_shown;
    Look m_expected;
    int m_failures = 0;
};

// Runs whose lines all fit the memo, and one with h = 1E-12, where the
// second difference's noise is some 1E4 and many f'' lines wrap.
const char *const kRuns[][2] = {{"1", "0.001"}, {"4", "0.001"}, {"300", "0.001"}, {"200", "1E-12"}};

// A point's lines in one block, or a block each where they would not fit,
// show as one block a line shows them: at the end of the run and scrolled to
// every line, all selected or partly, with or without the focus.
TEST(Listing, ShowsAsOneBlockALine)
{
    for (const auto &run : kRuns) {
        SCOPED_TRACE(std::string(run[0]) + " points, h = " + run[1]);
        ListingBesideBlocks memos(run[0], run[1]);
        ASSERT_LE(memos.listing()->blockCount(), memos.blocks()->blockCount());
        memos.expectSame("end of the run");
        memos.both([](TMemo *memo) { memo->clearFocus(); });
        memos.expectSame("without the focus");

        // The view set directly, far from where it is, before the lines
        // between were laid out: each memo counts a wrapping line as one
        // until it lays it out.
        for (const int value : {150, 75, 0, 150, -1, 302, 0}) {
            memos.both([value](TMemo *memo) {
                QScrollBar *bar = memo->verticalScrollBar();
                bar->setValue(value < 0 ? bar->maximum() : value);
            });
            memos.expectSame(qPrintable(QStringLiteral("set to %1").arg(value)));
        }

        const int last = memos.blocks()->verticalScrollBar()->maximum();
        for (int value = last; value >= 0; --value) {
            memos.scrollTo(value);
            memos.expectSame("scrolled");
        }
        const int end = memos.blocks()->document()->characterCount() - 1;
        const QString text = memos.blocks()->toPlainText();
        const int line = static_cast<int>(text.indexOf(u'\n'));
        // The end of the last f' line, with the cursor on it: a point's first
        // line end, a line separator where the point's lines share a block.
        const int lastPointsFirstEnd =
            static_cast<int>(text.lastIndexOf(QStringLiteral("\nf''")));
        const std::pair<int, int> selections[] = {
            {0, end},         {end, line},         {line, line + 1},
            {line - 1, line}, {line + 3, end / 2}, {end / 3, end / 2 + 7},
            {end, lastPointsFirstEnd}};
        for (const auto &[from, to] : selections) {
            memos.select(from, to);
            memos.expectSame("selected");
            memos.both([](TMemo *memo) { memo->setFocus(); });
            memos.expectSame("selected, with the focus");
            memos.scrollTo(std::min(last, 2));
            memos.expectSame("selected, scrolled");
        }
    }
}

// Keys move and select, and text typed into the listing goes in, as in one
// block a line.
TEST(Listing, TakesKeysAsOneBlockALine)
{
    for (const auto &run : kRuns) {
        SCOPED_TRACE(std::string(run[0]) + " points, h = " + run[1]);
        ListingBesideBlocks memos(run[0], run[1]);
        memos.both([](TMemo *memo) {
            memo->setFocus();
            memo->moveCursor(QTextCursor::Start);
        });
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Down,     Qt::Key_End,      Qt::Key_Right,
                                Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up,
                                Qt::Key_Home, Qt::Key_Left,     Qt::Key_PageUp,   Qt::Key_Right};
        const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier,
                                                   Qt::ControlModifier,
                                                   Qt::ControlModifier | Qt::ShiftModifier};
        for (int round = 0; round < 2; ++round) {
            for (const Qt::Key key : keys) {
                for (const Qt::KeyboardModifiers modifier : modifiers) {
                    memos.both(
                        [key, modifier](TMemo *memo) { QTest::keyClick(memo, key, modifier); });
                    memos.expectSame(qPrintable(QKeySequence(key | modifier).toString()));
                }
            }
        }
        memos.both([](TMemo *memo) {
            memo->moveCursor(QTextCursor::Start);
            QTest::keyClick(memo, Qt::Key_End);
            QTest::keyClicks(memo, QStringLiteral("ab"));
            QTest::keyClick(memo, Qt::Key_Delete);
            QTest::keyClick(memo, Qt::Key_Down);
            QTest::keyClick(memo, Qt::Key_Home);
            QTest::keyClick(memo, Qt::Key_Backspace);
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        });
        memos.expectSame("typed, deleted, undone");
    }
}

// Clicks, double and triple clicks, drags and shift clicks place the cursor
// and select as in one block a line.
TEST(Listing, TakesTheMouseAsOneBlockALine)
{
    for (const auto &run : kRuns) {
        SCOPED_TRACE(std::string(run[0]) + " points, h = " + run[1]);
        ListingBesideBlocks memos(run[0], run[1]);
        memos.scrollTo(1);
        const int height = memos.blocks()->viewport()->height();
        for (int y = 2; y < height; y += 9) {
            for (const int x : {1, 20, 90, 200, 236}) {
                const QPoint at(x, y);
                memos.both([at](TMemo *memo) {
                    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
                });
                memos.expectSame("clicked");
                memos.both([at](TMemo *memo) {
                    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
                });
                memos.expectSame("double clicked");
                memos.both([at](TMemo *memo) {
                    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
                });
                memos.expectSame("triple clicked");
            }
        }
        for (const int to : {5, 60, height - 3}) {
            const QPoint at(30, 40);
            const QPoint there(120, to);
            memos.both([at, there](TMemo *memo) {
                QWidget *viewport = memo->viewport();
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
                QTest::mousePress(viewport, Qt::LeftButton, {}, at);
                QTest::mouseMove(viewport, there);
                QMouseEvent move(QEvent::MouseMove, QPointF(there),
                                 viewport->mapToGlobal(QPointF(there)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &move);
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, there);
            });
            memos.expectSame("dragged after a triple click");
            memos.both([there](TMemo *memo) {
                QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                                  there + QPoint(0, 20));
            });
            memos.expectSame("shift clicked after a triple click");
            memos.both([there](TMemo *memo) {
                QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, there);
                QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                                  QPoint(10, 10));
            });
            memos.expectSame("shift clicked");
        }
    }
}

// What leaves the memo has a line end between every two lines, as the memo
// shows them: a copy of all of it, and of a part that starts and ends inside
// a point's lines.
TEST(Listing, CopiesLinesWithLineEnds)
{
    ShownRun run("300", "0.001");
    TMemo *memo = run.form.Memo1;
    const QString text = memo->toPlainText();
    ASSERT_EQ(text.count(u'\n'), 3 * 301 - 1);
    EXPECT_LT(memo->blockCount(), 2 * 301);
    EXPECT_FALSE(text.contains(QChar::LineSeparator));

    memo->selectAll();
    memo->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    QTextCursor part = memo->textCursor();
    part.setPosition(static_cast<int>(text.indexOf(u'\n') + 3));
    part.setPosition(static_cast<int>(text.indexOf(u'\n', text.size() / 2) + 3),
                     QTextCursor::KeepAnchor);
    memo->setTextCursor(part);
    memo->copy();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, text.mid(part.selectionStart(), part.selectionEnd() - part.selectionStart()));
    EXPECT_GT(copied.count(u'\n'), 100);
}
} // namespace

// Edits that replace or move many lines at once leave the view and the
// scroll range as in one block a line: pasting over all of it, moving a
// part by cut and paste and undoing that, and typing over all of it.
TEST(Listing, EditsManyLinesAsOneBlockALine)
{
    for (const auto &run : kRuns) {
        SCOPED_TRACE(std::string(run[0]) + " points, h = " + run[1]);
        ListingBesideBlocks memos(run[0], run[1]);
        const auto keys = [&memos](const char *what, std::initializer_list<QKeyCombination> list) {
            for (const QKeyCombination key : list) {
                memos.both([key](TMemo *memo) {
                    QTest::keyClick(memo, key.key(), key.keyboardModifiers());
                });
            }
            memos.expectSame(what);
        };
        memos.both([](TMemo *memo) {
            memo->setFocus();
            QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(40, 30));
        });
        keys("pasted over all", {Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_V});
        keys("undone", {Qt::CTRL | Qt::Key_Z});
        keys("undone again", {Qt::CTRL | Qt::Key_Z});
        keys("redone", {Qt::CTRL | Qt::SHIFT | Qt::Key_Z});
        const int end = memos.blocks()->document()->characterCount() - 1;
        memos.select(end / 3 + 5, end / 2);
        keys("cut", {Qt::CTRL | Qt::Key_X});
        memos.both([](TMemo *memo) { memo->moveCursor(QTextCursor::End); });
        keys("moved to the end", {Qt::CTRL | Qt::Key_V});
        keys("move undone", {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Z});
        memos.select(end / 4, end - 2);
        keys("typed over", {Qt::Key_A, Qt::Key_Return});
        keys("typing undone", {Qt::CTRL | Qt::Key_Z});
        keys("all typed over", {Qt::CTRL | Qt::Key_A, Qt::Key_B});
        keys("all undone", {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Z});
    }
}

// What leaves the listing by the clipboard holds, in every format, what the
// same selection one block a line gives: one paragraph a line in HTML, ODF
// and Markdown.

// The ODF format is a zip archive whose headers hold the time it was made
// (two-second steps): two copies made a moment apart differ there alone.
// Zeroes the time and date of every local and central file header.
static QByteArray withoutZipTimes(QByteArray bytes)
{
    const auto zero = [&bytes](const QByteArray &signature, int offset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0 && at + offset + 4 <= bytes.size();
             at = bytes.indexOf(signature, at + 4))
            for (int k = 0; k < 4; ++k)
                bytes[at + offset + k] = 0;
    };
    zero(QByteArray("PK\x03\x04", 4), 10);
    zero(QByteArray("PK\x01\x02", 4), 12);
    return bytes;
}

TEST(Listing, CopiesTheFormatsOfOneBlockALine)
{
    ListingBesideBlocks memos("300", "0.001");
    const int end = memos.blocks()->document()->characterCount() - 1;
    const int line = static_cast<int>(memos.blocks()->toPlainText().indexOf(u'\n'));
    const std::pair<int, int> selections[] = {
        {0, end}, {line + 3, end / 2}, {end / 3, end / 3 + 2}};
    for (const auto &[from, to] : selections) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        memos.select(from, to);
        std::array<std::unique_ptr<QMimeData>, 2> data;
        std::size_t i = 0;
        memos.both([&data, &i](TMemo *memo) {
            memo->copy();
            const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
            data[i] = std::make_unique<QMimeData>();
            for (const QString &format : copied->formats())
                data[i]->setData(format, copied->data(format));
            ++i;
        });
        ASSERT_EQ(data[0]->formats(), data[1]->formats());
        EXPECT_TRUE(data[1]->hasFormat(QStringLiteral("text/html")));
        for (const QString &format : data[1]->formats()) {
            SCOPED_TRACE(format.toStdString());
            EXPECT_EQ(withoutZipTimes(data[0]->data(format)),
                      withoutZipTimes(data[1]->data(format)));
        }
    }
}

// A double click at the start of a point's blank line selects as in one
// block a line, and (where the platform has one) leaves the X selection as
// it was.
TEST(Listing, DoubleClicksAtBlankLinesAsOneBlockALine)
{
    ListingBesideBlocks memos("4", "0.001");
    const QString text = memos.blocks()->toPlainText();
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (qsizetype blank = text.indexOf(QStringLiteral("\n \n")); blank >= 0;
         blank = text.indexOf(QStringLiteral("\n \n"), blank + 1)) {
        SCOPED_TRACE(blank);
        QTextCursor start = memos.blocks()->textCursor();
        start.setPosition(static_cast<int>(blank + 1));
        const QPoint at = memos.blocks()->cursorRect(start).center() + QPoint(1, 0);
        memos.both([clipboard, at](TMemo *memo) {
            clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
            QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
            if (clipboard->supportsSelection()) {
                EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("before"));
            }
        });
        memos.expectSame("double clicked at a blank line");
    }
}

// A screen reader reads the listing as it reads a plain memo of one block a
// line: the same text, with a line end as '\n', and the same characters,
// words, lines and paragraphs at, before and after every offset.
TEST(Listing, ReadsToAScreenReaderAsOneBlockALine)
{
    const QAccessible::TextBoundaryType kinds[] = {
        QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary};
    for (const auto &run : {kRuns[1], kRuns[3]}) {
        SCOPED_TRACE(std::string(run[0]) + " points, h = " + run[1]);
        ListingBesideBlocks memos(run[0], run[1]);
        memos.scrollTo(0);
        QWidget host;
        host.resize(memos.blocks()->size());
        auto &plain = *new QPlainTextEdit(&host);
        plain.setFont(memos.blocks()->font());
        plain.setFrameStyle(memos.blocks()->frameStyle());
        plain.setVerticalScrollBarPolicy(memos.blocks()->verticalScrollBarPolicy());
        plain.setHorizontalScrollBarPolicy(memos.blocks()->horizontalScrollBarPolicy());
        plain.setLineWrapMode(memos.blocks()->lineWrapMode());
        plain.setWordWrapMode(memos.blocks()->wordWrapMode());
        plain.resize(memos.blocks()->size());
        host.show();
        plain.setPlainText(memos.blocks()->toPlainText());
        QApplication::processEvents();
        ASSERT_EQ(plain.viewport()->width(), memos.blocks()->viewport()->width());

        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(memos.listing());
        QAccessibleInterface *expected = QAccessible::queryAccessibleInterface(&plain);
        ASSERT_TRUE(shown && expected);
        EXPECT_EQ(shown->role(), expected->role());
        // (Only the active window's memo has the focus.)
        const auto state = [](QAccessibleInterface *memo) {
            QAccessible::State state = memo->state();
            state.focused = false;
            return state;
        };
        EXPECT_EQ(state(shown), state(expected));
        EXPECT_EQ(shown->text(QAccessible::Value), expected->text(QAccessible::Value));
        QAccessibleTextInterface *shownText = shown->textInterface();
        QAccessibleTextInterface *expectedText = expected->textInterface();
        ASSERT_TRUE(shownText && expectedText);
        ASSERT_TRUE(shown->editableTextInterface());
        const int count = expectedText->characterCount();
        ASSERT_EQ(shownText->characterCount(), count);
        EXPECT_EQ(shownText->text(0, count), expectedText->text(0, count));

        // All of a short run; the start and the end of a long one.
        const int head = std::min(count, 2500);
        std::vector<int> offsets(static_cast<std::size_t>(head) + 1);
        std::iota(offsets.begin(), offsets.end(), 0);
        for (int offset = std::max(head + 1, count - 600); offset <= count; ++offset)
            offsets.push_back(offset);
        using Read = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType,
                                                           int *, int *) const;
        const std::pair<const char *, Read> reads[] = {
            {"at", &QAccessibleTextInterface::textAtOffset},
            {"before", &QAccessibleTextInterface::textBeforeOffset},
            {"after", &QAccessibleTextInterface::textAfterOffset}};
        int failures = 0;
        for (const int offset : offsets) {
            for (const QAccessible::TextBoundaryType kind : kinds) {
                for (const auto &[name, read] : reads) {
                    int shownStart = 0;
                    int shownEnd = 0;
                    int expectedStart = 0;
                    int expectedEnd = 0;
                    const QString got = (shownText->*read)(offset, kind, &shownStart, &shownEnd);
                    const QString want =
                        (expectedText->*read)(offset, kind, &expectedStart, &expectedEnd);
                    if (got == want && shownStart == expectedStart && shownEnd == expectedEnd)
                        continue;
                    ADD_FAILURE() << name << " offset " << offset << ", kind " << kind << ": \""
                                  << got.toStdString() << "\" " << shownStart << '-' << shownEnd
                                  << " against \"" << want.toStdString() << "\" " << expectedStart
                                  << '-' << expectedEnd;
                    if (++failures == 20)
                        return;
                }
            }
        }
        // Where a character shows, seen from where each memo is.
        const QPoint shownAt = memos.listing()->viewport()->mapToGlobal(QPoint(0, 0));
        const QPoint expectedAt = plain.viewport()->mapToGlobal(QPoint(0, 0));
        const auto seen = [](const QRect &rect, const QPoint &from) {
            return rect.isNull() ? rect : rect.translated(-from);
        };
        for (const int offset : {0, 5, 90, 140, head / 2, head - 1, count}) {
            EXPECT_EQ(seen(shownText->characterRect(offset), shownAt),
                      seen(expectedText->characterRect(offset), expectedAt))
                << offset;
        }
        EXPECT_EQ(shownText->offsetAtPoint(shownAt + QPoint(30, 20)),
                  expectedText->offsetAtPoint(expectedAt + QPoint(30, 20)));

        // The format of the text (font, size...) and the run it holds for:
        // at line ends, at blank lines, inside lines, the cursor's place
        // (-2) and the end (-1).
        offsets.insert(offsets.end(), {-2, -1, count + 1});
        shownText->setCursorPosition(head / 2);
        expectedText->setCursorPosition(head / 2);
        failures = 0;
        for (const int offset : offsets) {
            int shownStart = 0;
            int shownEnd = 0;
            int expectedStart = 0;
            int expectedEnd = 0;
            const QString got = shownText->attributes(offset, &shownStart, &shownEnd);
            const QString want = expectedText->attributes(offset, &expectedStart, &expectedEnd);
            if (got == want && shownStart == expectedStart && shownEnd == expectedEnd)
                continue;
            ADD_FAILURE() << "attributes at " << offset << ": \"" << got.toStdString() << "\" "
                          << shownStart << '-' << shownEnd << " against \"" << want.toStdString()
                          << "\" " << expectedStart << '-' << expectedEnd;
            if (++failures == 20)
                return;
        }
        int start = 0;
        int stop = 0;
        EXPECT_TRUE(expectedText->attributes(0, &start, &stop).contains(u"font-size"));
    }
}

namespace {
// The text changes a memo tells a screen reader, as its bridge gets them:
// each with its place and texts. Qt hands events on only while the platform's accessibility is
// active, as when a screen reader runs; the spy switches it on and back.
class MemoEventSpy
{
  public:
    MemoEventSpy()
    {
        s_events.clear();
        m_wasActive = QAccessible::isActive();
        platformAccessibility()->setActive(true);
        m_previous = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (!qobject_cast<QPlainTextEdit *>(event->object()))
                return;
            QString seen = QString::number(event->type());
            switch (event->type()) {
            case QAccessible::TextInserted: {
                const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
                seen += QStringLiteral(" at %1 +[%2]")
                            .arg(insert->changePosition())
                            .arg(insert->textInserted());
                break;
            }
            case QAccessible::TextRemoved: {
                const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
                seen += QStringLiteral(" at %1 -[%2]")
                            .arg(remove->changePosition())
                            .arg(remove->textRemoved());
                break;
            }
            case QAccessible::TextUpdated: {
                const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
                seen += QStringLiteral(" at %1 -[%2] +[%3]")
                            .arg(update->changePosition())
                            .arg(update->textRemoved(), update->textInserted());
                break;
            }
            default:
                return;
            }
            s_events.push_back(seen);
        });
    }
    ~MemoEventSpy()
    {
        QAccessible::installUpdateHandler(m_previous);
        platformAccessibility()->setActive(m_wasActive);
    }
    MemoEventSpy(const MemoEventSpy &) = delete;
    MemoEventSpy &operator=(const MemoEventSpy &) = delete;

    // The changes told since the last call.
    QStringList take() { return std::exchange(s_events, {}); }

  private:
    static QPlatformAccessibility *platformAccessibility()
    {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static inline QStringList s_events;
    QAccessible::UpdateHandler m_previous = nullptr;
    bool m_wasActive = false;
};
} // namespace

// A screen reader hears of each edit of the listing as of the same edit in
// a plain memo of one block a line: the same places, the same removed and
// inserted text (a line end as a block end, no line separator), whether the
// edit takes or gives back a point's lines.
TEST(Listing, TellsAScreenReaderOfEditsAsOneBlockALine)
{
    ShownRun run("4", "0.001");
    TMemo *listing = run.form.Memo1;
    QPlainTextEdit plain;
    plain.setPlainText(listing->toPlainText());
    MemoEventSpy spy;
    QPlainTextEdit *const memos[] = {listing, &plain};
    const int end = plain.document()->characterCount() - 1;
    const auto step = [&memos, &spy](const char *what, int anchor, int position, auto edit) {
        SCOPED_TRACE(what);
        QStringList events[2];
        for (int i = 0; i < 2; ++i) {
            QTextCursor cursor = memos[i]->textCursor();
            cursor.setPosition(anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            memos[i]->setTextCursor(cursor);
            spy.take();
            edit(memos[i]);
            events[i] = spy.take();
        }
        EXPECT_EQ(memos[0]->toPlainText(), memos[1]->toPlainText());
        EXPECT_EQ(events[0].join(u'\n').toStdString(), events[1].join(u'\n').toStdString());
        EXPECT_FALSE(events[0].join(QString()).contains(QChar::LineSeparator));
        return events[1];
    };
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        return [key, modifiers](QPlainTextEdit *memo) { QTest::keyClick(memo, key, modifiers); };
    };
    const QStringList deleted = step("deleted", end / 3, end / 2, key(Qt::Key_Delete));
    EXPECT_TRUE(deleted.join(QString()).contains(u"-["));
    const QStringList undone =
        step("undone", end / 3, end / 3, key(Qt::Key_Z, Qt::ControlModifier));
    // The lines that came back, with their line ends.
    EXPECT_GE(undone.join(QString()).count(QChar::ParagraphSeparator), 3);
    step("typed over", end / 4, end - 2, key(Qt::Key_A));
    step("typing undone", end / 4, end / 4, key(Qt::Key_Z, Qt::ControlModifier));
    step("line end typed", 10, 10, key(Qt::Key_Return));
    step("cleared", 0, 0, [](QPlainTextEdit *memo) { memo->clear(); });
    step("text set", 0, 0,
         [](QPlainTextEdit *memo) { memo->setPlainText(QStringLiteral("a\nb")); });
}
