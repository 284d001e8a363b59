#include "views/Listing.h"

#include "views/ListingLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <vector>

// The number of listing lines (lines parted by line separators or block
// ends) before a block, counted on from where it was last counted.
int ListingMemo::listingLinesBefore(const QTextBlock &block)
{
    QTextBlock counted = document()->findBlockByNumber(m_countedBlock);
    if (m_countedPosition < 0 || !counted.isValid() || counted.position() != m_countedPosition) {
        counted = document()->begin();
        m_countedLines = 0;
    }
    // (Back from there to a block before it.)
    for (int back = counted.blockNumber() - block.blockNumber(); back > 0 && counted.isValid();
         --back) {
        counted = counted.previous();
        m_countedLines -= listingLines(counted);
    }
    for (; counted.isValid() && counted != block; counted = counted.next())
        m_countedLines += listingLines(counted);
    m_countedBlock = block.blockNumber();
    m_countedPosition = block.position();
    return m_countedLines;
}

// Before the memo takes an input event, which may edit the listing: notes
// the view's top as a memo of one block a line would hold it, by a block's
// number and a line within the block.
void ListingMemo::noteTop(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        break;
    default:
        return;
    }
    const QTextBlock top = firstVisibleBlock();
    if (!top.isValid())
        return;
    const int within = verticalScrollBar()->value() - top.firstLineNumber();
    const int before = listingLinesBefore(top);
    if (top.userState() == kSeparated)
        m_top = std::pair(before + within, 0);
    else
        m_top = std::pair(before, within);
    m_topPosition = top.position();
}

// After an edit made or joined blocks at the view's top or before it: a
// memo of one block a line keeps its top block's number and the line within
// it, so the view goes to the listing line of that number.
void ListingMemo::keepTop(int from)
{
    if (m_countedPosition >= from)
        m_countedPosition = -1;
    if (!m_top || from > m_topPosition)
        return;
    // Named copies: a lambda below reads them, which structured bindings
    // do not allow in every compiler.
    const int line = m_top->first;
    const int within = m_top->second;
    int lines = 0;
    QTextBlock block = document()->begin();
    for (; block.isValid(); block = block.next()) {
        const int more = listingLines(block);
        if (line < lines + more)
            break;
        lines += more;
    }
    // The view goes to that top first: the memo lays out the block at its
    // top before and after a move.
    QScrollBar *bar = verticalScrollBar();
    const auto top = [&] {
        if (!block.isValid())
            return bar->maximum();
        return block.firstLineNumber() + (block.userState() == kSeparated ? line - lines : within);
    };
    if (block.isValid())
        m_topPosition = block.position();
    bar->setValue(top());
    // The memo laid out blocks at the top it held, which one block a line
    // does not: the changed blocks count one line for each of their listing
    // lines again, as blocks not laid out. The memo hears the new size
    // after that, and lays out the blocks it shows.
    bool recounted = false;
    for (QTextBlock changed = document()->findBlock(from); changed.isValid();
         changed = changed.next()) {
        const int count = listingLines(changed);
        if (changed.lineCount() != count) {
            changed.clearLayout();
            changed.setLineCount(count);
            recounted = true;
        }
    }
    if (recounted) {
        auto *layout = static_cast<ListingLayout *>(document()->documentLayout());
        emit layout->documentSizeChanged(layout->documentSize());
    }
    bar->setValue(top());
}

// The line of the view's top block that the view starts at: the one whose
// top the content offset shows at the viewport's top.
int ListingMemo::topLineWithin(const QTextBlock &top) const
{
    const QTextLayout *layout = top.layout();
    const qreal offset = -contentOffset().y();
    for (int i = 1; layout && i < layout->lineCount(); ++i) {
        if (layout->lineAt(i - 1).naturalTextRect().bottom() == offset)
            return i;
    }
    return 0;
}

// The height of a listing line of a block, as a block of its own would have
// it: a line of a block of several, or the block (laid out if it is not).
qreal ListingMemo::listingLineHeight(const QTextBlock &block, int line) const
{
    const qreal height = document()->documentLayout()->blockBoundingRect(block).height();
    if (block.userState() != kSeparated || line >= block.layout()->lineCount())
        return height;
    return block.layout()->lineAt(line).height();
}

// Moving the view lays out the blocks between its old top and its new one,
// but only so far from the old top: twice the viewport's height down, once
// up, measured from the old top block's start and beyond that block's own
// height. A block of a point's three lines is higher than one of them and
// may start above the top line, so the memo would lay out blocks that one
// block a line leaves as they are (and count a line that wraps there as
// two) or leave blocks it lays out. After the move the memo lays out the
// listing lines one block a line lays out and gives the others it laid out
// their layouts and counts back. (Not while a run appends its lines: the
// view then follows the end, and the lines before it are laid out as they
// are shown.)
void ListingMemo::scrollContentsBy(int dx, int dy)
{
    const QTextBlock oldTop = firstVisibleBlock();
    if (m_scrolling || m_appending || !oldTop.isValid() || !viewport()->isVisible() ||
        !viewport()->updatesEnabled()) {
        QPlainTextEdit::scrollContentsBy(dx, dy);
        return;
    }
    m_scrolling = true;
    // The old top and the new one as listing lines.
    const int top =
        listingLinesBefore(oldTop) + (oldTop.userState() == kSeparated ? topLineWithin(oldTop) : 0);
    const int value = verticalScrollBar()->value();
    const QTextBlock target = document()->findBlockByLineNumber(value);
    const int goal =
        target.isValid()
            ? listingLinesBefore(target) +
                  (target.userState() == kSeparated ? value - target.firstLineNumber() : 0)
            : top;
    // The blocks either walk can reach, as they are before the move.
    struct Before
    {
        QTextBlock block;
        int lineCount;
        bool laidOut;
    };
    std::vector<Before> before;
    const int lineHeight = std::max(1, fontMetrics().lineSpacing());
    const int reach = viewport()->height() / lineHeight + 8;
    QTextBlock first = oldTop;
    int firstLine = top - (oldTop.userState() == kSeparated ? topLineWithin(oldTop) : 0);
    for (int i = 0; i < reach && first.previous().isValid(); ++i) {
        first = first.previous();
        firstLine -= listingLines(first);
    }
    for (QTextBlock block = first; block.isValid() && before.size() < std::size_t(3 * reach);
         block = block.next()) {
        const QTextLayout *layout = block.layout();
        before.push_back({block, block.lineCount(), layout && layout->lineCount() > 0});
    }

    QPlainTextEdit::scrollContentsBy(dx, dy);

    // The listing lines one block a line lays out: from its top line on to
    // where its walk ends, and the goal.
    const auto blockOfLine = [&](int line) {
        int lines = firstLine;
        for (const Before &b : before) {
            const int more = listingLines(b.block);
            if (line < lines + more)
                return std::pair(b.block, line - lines);
            lines += more;
        }
        return std::pair(QTextBlock(), 0);
    };
    const qreal viewHeight = viewport()->height();
    int from = top;
    int to = top;
    if (goal != top) {
        const auto [topBlock, topLine] = blockOfLine(top);
        if (topBlock.isValid()) {
            const int topHeight = static_cast<int>(listingLineHeight(topBlock, topLine));
            qreal offset = 0;
            int line = top;
            while (line < goal && offset - topHeight <= 2 * viewHeight) {
                const auto [block, within] = blockOfLine(line);
                if (!block.isValid())
                    break;
                offset += listingLineHeight(block, within);
                ++line;
            }
            while (line > goal && offset + topHeight >= -viewHeight) {
                const auto [block, within] = blockOfLine(line - 1);
                if (!block.isValid())
                    break;
                offset -= listingLineHeight(block, within);
                --line;
            }
            from = std::min(top, line);
            to = std::max(top, line);
        }
    }
    const QTextBlock newTop = firstVisibleBlock();
    const int newWithin = verticalScrollBar()->value() - newTop.firstLineNumber();
    bool recounted = false;
    int lines = firstLine;
    for (const Before &b : before) {
        const int count = listingLines(b.block);
        const bool reached =
            (lines <= to && lines + count > from) || (lines <= goal && lines + count > goal);
        lines += count;
        QTextLayout *layout = b.block.layout();
        if (reached || b.laidOut || layout->lineCount() == 0)
            continue;
        QTextBlock block = b.block;
        block.clearLayout();
        if (block.lineCount() != b.lineCount) {
            block.setLineCount(b.lineCount);
            recounted = true;
        }
    }
    // Lines one block a line reaches beyond the memo's walk.
    for (int line = from; line <= to; ++line) {
        const auto [block, within] = blockOfLine(line);
        if (block.isValid())
            listingLineHeight(block, within);
    }
    if (recounted) {
        auto *layout = static_cast<ListingLayout *>(document()->documentLayout());
        emit layout->documentSizeChanged(layout->documentSize());
        verticalScrollBar()->setValue(newTop.firstLineNumber() + newWithin);
    }
    m_scrolling = false;
}

bool ListingMemo::event(QEvent *event)
{
    noteTop(event);
    return QPlainTextEdit::event(event);
}

bool ListingMemo::viewportEvent(QEvent *event)
{
    noteTop(event);
    return QPlainTextEdit::viewportEvent(event);
}
