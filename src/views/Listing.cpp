#include "views/Listing.h"

#include "views/ListingAccessible.h"
#include "views/ListingLayout.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <array>
#include <cmath>

ListingMemo::ListingMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    ListingAccessible::install();
    // A document set up as the memo sets up its own, with the listing layout.
    auto *doc = new QTextDocument(this);
    auto *layout = new ListingLayout(doc);
    doc->setDocumentLayout(layout);
    doc->setTextWidth(-1);
    layout->setPaintDevice(viewport());
    doc->setDefaultFont(font());
    setDocument(doc);
    connect(layout, &ListingLayout::blocksChanged, this, &ListingMemo::keepTop);
    // The memo's text control tells a screen reader of each change with the
    // text as the document holds it, a line separator and all; the memo
    // tells it instead, with the text a memo of one block a line gives.
    for (QObject *child : children()) {
        if (child->inherits("QWidgetTextControl"))
            m_textControl = child;
    }
    if (m_textControl)
        disconnect(doc, &QTextDocument::contentsChange, m_textControl, nullptr);
    connect(doc, &QTextDocument::contentsChange, this, &ListingMemo::announceChange);
}

// Measures the memo's font for appendListing: each character's advance,
// the most any two printable ASCII characters add to their advances by
// kerning (listing lines hold nothing else), and whether a line's height is
// a whole number of pixels. The memo scrolls to a line inside a block by
// the line's height as it is, and to a block by the height rounded up: only
// where the two agree does it show a line inside a block where it would
// show the line as a block of its own.
void ListingMemo::measureFont()
{
    const QFont font = document()->defaultFont();
    if (m_measuredFont == font.key())
        return;
    m_measuredFont = font.key();
    const QFontMetricsF metrics(font);
    const qreal height = metrics.ascent() + metrics.descent();
    m_wholeLineHeight = height == std::ceil(height);
    for (std::size_t c = 0; c < m_advance.size(); ++c)
        m_advance[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    m_kerning = 0;
    for (char16_t a = 0x20; a < 0x7f; ++a) {
        for (char16_t b = 0x20; b < 0x7f; ++b) {
            const QChar chars[] = {QChar(a), QChar(b)};
            const QString pair(chars, 2);
            m_kerning =
                std::max(m_kerning, metrics.horizontalAdvance(pair) - m_advance[a] - m_advance[b]);
        }
    }
}

void ListingMemo::appendListing(const std::string &lines)
{
    // A line goes into a point's block only where it surely takes one line
    // of the memo: the sum of its characters' advances, with what kerning
    // can add and a pixel to spare, within the width the memo's layout
    // gives a line. Lines beyond that, or with other characters, stay a
    // block each.
    measureFont();
    const qreal lineWidth = contentsRect().width() - 2 * document()->documentMargin();
    const qreal fitWidth = lineWidth - 1;

    QString text(static_cast<qsizetype>(lines.size()), Qt::Uninitialized);
    QChar *const begin = text.data();
    QChar *out = begin;
    std::array<QChar *, 3> ends{}; // where the point's three lines end
    // The first block stays one line: the memo keeps its top margin in view
    // by the first block, not by the first line.
    bool fits = m_wholeLineHeight && !document()->isEmpty();
    int line = 0;
    qreal width = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto c = static_cast<unsigned char>(lines[i]);
        if (c != '\n') {
            *out++ = QChar(static_cast<char16_t>(c));
            width += c >= 0x20 && c < 0x7f ? m_advance[c] + m_kerning : lineWidth;
            continue;
        }
        fits = fits && width <= fitWidth;
        width = 0;
        ends[line] = out;
        if (++line == 3) {
            if (fits) {
                *ends[0] = QChar(QChar::LineSeparator);
                *ends[1] = QChar(QChar::LineSeparator);
            }
            fits = m_wholeLineHeight;
            line = 0;
        }
        *out++ = QChar(u'\n');
    }
    // Without the last line end: appendPlainText starts a block itself.
    text.truncate(out - begin - 1);
    m_appending = true;
    appendPlainText(text);
    m_appending = false;
}
