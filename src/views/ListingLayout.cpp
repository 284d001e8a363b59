#include "views/ListingLayout.h"

#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

int listingLines(const QTextBlock &block)
{
    if (block.userState() != kSeparated)
        return 1;
    return 1 + static_cast<int>(block.text().count(QChar::LineSeparator));
}

bool endsWithSeparator(const QString &text, const QTextLine &line)
{
    const int end = line.textStart() + line.textLength();
    return end > 0 && text.at(end - 1) == QChar::LineSeparator;
}

ListingLayout::ListingLayout(QTextDocument *document) : QPlainTextDocumentLayout(document) {}

QRectF ListingLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Lays the block out if it is not yet.
    const QRectF laidOut = QPlainTextDocumentLayout::blockBoundingRect(block);
    QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() < 2)
        return laidOut;

    // The base steps from line to line by the line's height less its
    // negative leading; a block ends at its last line's height. A line
    // after a separator goes where a block of its own would be.
    const QString text = block.text();
    bool moved = false;
    for (int i = 1; i < layout->lineCount(); ++i) {
        const QTextLine previous = layout->lineAt(i - 1);
        qreal y = previous.y() + previous.height();
        if (!endsWithSeparator(text, previous) && previous.leading() < 0)
            y += std::ceil(previous.leading());
        QTextLine line = layout->lineAt(i);
        if (line.y() != y) {
            line.setPosition(QPointF(line.x(), y));
            moved = true;
        }
    }
    return moved ? QPlainTextDocumentLayout::blockBoundingRect(block) : laidOut;
}

void ListingLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const QTextDocument *doc = document();
    QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    // A change within one block that leaves the blocks as they were is laid
    // out at once, and the block then counts the lines it shows. Any other
    // change clears the changed blocks' layouts and leaves their counts.
    const bool laysOut = first == last && doc->blockCount() == m_blockCount;
    const bool newBlocks = doc->blockCount() != m_blockCount;
    m_blockCount = doc->blockCount();
    if (laysOut) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        first.setUserState(first.text().contains(QChar::LineSeparator) ? kSeparated : -1);
        return;
    }

    // A block that is not laid out counts its lines as blocks of one line
    // each would count them until laid out: one for each separator and one
    // more. The base counts a new block as one line and leaves the count of
    // a block it kept, so a block that counted the lines of its separators
    // (marked by its user state) counts them again as it holds them now,
    // while one that counted the lines it wrapped to keeps that count, as a
    // block of one line would. The counts are set before the base tells the
    // memo the document's new size. (Asking a block for its layout would
    // make one.)
    bool counted = false;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.isVisible()) {
            const auto lines = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
            const bool separated = block.userState() == kSeparated;
            if (block.lineCount() != lines && (separated || lines > block.lineCount())) {
                block.setLineCount(lines);
                counted = true;
            }
            if (separated != (lines > 1))
                block.setUserState(lines > 1 ? kSeparated : -1);
        }
        if (block == last)
            break;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // The base tells the new size only where the blocks changed.
    if (counted && !newBlocks)
        emit documentSizeChanged(documentSize());
    emit blocksChanged(from);
}
