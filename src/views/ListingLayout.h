#pragma once

#include <QPlainTextDocumentLayout>
#include <QRectF>
#include <QString>
#include <QTextBlock>

class QTextLine;

// The layout of the listing memo's document. A block of the document costs
// about three times the time and memory of a line within one, so a run's
// listing puts a point's three lines in one block, parted by line separators
// (U+2028), where each of them fits on one line of the memo.
//
// The layout places the lines of such a block as it places blocks of one
// line each, so the memo shows, scrolls and counts them exactly as it would
// one block a line: a line after a separator starts where the block of the
// line before would end. Until a block is laid out it counts one line for
// each separator and one more, as it would count the blocks.
class ListingLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

  public:
    explicit ListingLayout(QTextDocument *document);

    QRectF blockBoundingRect(const QTextBlock &block) const override;

  signals:
    // The blocks from a position on were made anew or joined.
    void blocksChanged(int from);

  protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

  private:
    int m_blockCount = 1; // as of the last change
};

// The user state of a block whose line count is that of its separators.
inline constexpr int kSeparated = 1;

// The listing lines a block holds: one, and one more for each line
// separator in it.
int listingLines(const QTextBlock &block);

// Whether the line of a block's layout ends with a line separator.
bool endsWithSeparator(const QString &text, const QTextLine &line);
