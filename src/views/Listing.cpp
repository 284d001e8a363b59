#include "views/Listing.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <algorithm>

ListingLayout::ListingLayout(QTextDocument *document) : QPlainTextDocumentLayout(document) {}

void ListingLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // The base counts a changed block it has not laid out as one line (or as
    // many as it had when it was last laid out); a block of lines parted by
    // line separators has at least as many lines as it has parts.
    const QTextDocument *doc = document();
    QTextBlock block = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    bool counted = false;
    for (; block.isValid(); block = block.next()) {
        if (block.isVisible()) {
            const auto lines = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
            if (block.lineCount() < lines) {
                block.setLineCount(lines);
                counted = true;
            }
        }
        if (block == last)
            break;
    }
    if (counted)
        emit documentSizeChanged(documentSize());
}

void useListingLayout(QPlainTextEdit *memo)
{
    auto *doc = new QTextDocument(memo);
    auto *layout = new ListingLayout(doc);
    doc->setDocumentLayout(layout);
    layout->setPaintDevice(memo->viewport());
    doc->setDefaultFont(memo->font());
    memo->setDocument(doc);
}

void appendListing(QPlainTextEdit *memo, const std::string &lines)
{
    // The lines that stay a block each: more than the view can hold, so
    // that the view of the end of the listing starts at a block.
    const int lineHeight = std::max(1, QFontMetrics(memo->document()->defaultFont()).lineSpacing());
    const qsizetype tailLines = 2 * (memo->viewport()->height() / lineHeight) + 6;
    const auto count = static_cast<qsizetype>(std::count(lines.begin(), lines.end(), '\n'));
    const qsizetype grouped = std::max<qsizetype>(0, (count - tailLines) / 3 * 3);

    // Without the last line end: appendPlainText starts a block itself.
    QString text(static_cast<qsizetype>(lines.size()) - 1, Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype line = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const char c = lines[i];
        if (c != '\n') {
            *out++ = QLatin1Char(c);
        } else {
            ++line;
            *out++ = line <= grouped && line % 3 != 0 ? QChar(QChar::LineSeparator) : QChar(u'\n');
        }
    }
    memo->appendPlainText(text);
}
