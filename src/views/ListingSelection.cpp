#include "views/Listing.h"

#include "views/ListingLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

void ListingMemo::paintEvent(QPaintEvent *event)
{
    const QRect clip = textClip(event->rect());
    const std::vector<SeparatorStrip> strips = selectedSeparatorStrips(clip);
    if (strips.empty()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    // The strips' fill first, under the memo's selection and text; it is
    // what shows in the pixels the clip's edges cut, which the region below
    // leaves alone.
    {
        QPainterPath region;
        for (const SeparatorStrip &strip : strips)
            region.addRect(strip.strip);
        QPainter painter(viewport());
        painter.setClipRect(clip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlightBrush(QPalette::Highlight));
        painter.drawPath(region);
    }
    QPlainTextEdit::paintEvent(event);
    paintSeparatorStrips(strips, clip);
}

QBrush ListingMemo::highlightBrush(QPalette::ColorRole role) const
{
    return palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, role);
}

// Over a selected block end the memo paints the strip and the part of the
// line's last glyph that reaches past its advance (part of a pixel, at a
// fractional scale) in the selected text's colour; over a selected line
// separator it paints that part of the glyph unselected. This paints each
// line that ends in a selected separator again as the memo paints a line
// with a selected block end: the end of the line and the strip as one
// region, filled, the glyphs drawn in the selected text's colour within it,
// and the cursor where the memo draws one. The region keeps to whole device
// pixels of the clip and starts on a device pixel's edge: only there do the
// fill and the clip take the same pixels.
void ListingMemo::paintSeparatorStrips(const std::vector<SeparatorStrip> &strips, const QRect &clip)
{
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    QPainter painter(viewport());
    painter.setClipRect(clip);
    // Edges of device pixels: the edge at or before a point moved by some
    // device pixels, then a 1/1024 pixel inwards (side 1: the region lies
    // after the edge; -1: before it), so that the region takes no part of
    // the pixel beyond it however the mapping rounds. The memo's view need
    // not start on a device pixel. The clip's top left moves by a pixel less
    // 1/1024: rounded up, where a point within 1/1024 of an edge is on it.
    const QTransform toDevice = painter.deviceTransform();
    const QTransform toView = toDevice.inverted();
    const auto pixelEdge = [&](QPointF point, qreal devicePixels, int side) {
        const QPointF device = toDevice.map(point);
        const QPointF edge(std::floor(device.x() + devicePixels) + side / 1024.0,
                           std::floor(device.y() + devicePixels) + side / 1024.0);
        return toView.map(edge);
    };
    const QRectF inner(pixelEdge(QPointF(clip.topLeft()), 1 - 1 / 1024.0, 1),
                       pixelEdge(QPointF(clip.bottomRight()) + QPointF(1, 1), 0, -1));
    for (const SeparatorStrip &strip : strips) {
        // The line's end from a pixel or two left of it, or from where the
        // selection starts.
        QRectF end = strip.end;
        end.setLeft(std::max(end.left(), pixelEdge(end.topRight(), -2, 1).x()));
        QPainterPath region;
        region.setFillRule(Qt::WindingFill);
        region.addRect(end.intersected(inner));
        region.addRect(strip.strip.intersected(inner));
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlightBrush(QPalette::Highlight));
        painter.drawPath(region);
        painter.setClipPath(region, Qt::IntersectClip);
        painter.setPen(highlightBrush(QPalette::HighlightedText).color());
        const QTextLayout *layout = strip.block.layout();
        layout->lineAt(strip.line).draw(&painter, strip.blockTopLeft + layout->position());
        if (context.cursorPosition == strip.separator && !overwriteMode()) {
            painter.setPen(context.palette.text().color());
            layout->drawCursor(&painter, strip.blockTopLeft,
                               strip.separator - strip.block.position(), cursorWidth());
        }
        painter.restore();
    }
}

// The memo clips its text to the exposed rectangle and, on the right, to
// the document's width within the viewport.
QRect ListingMemo::textClip(const QRect &exposed) const
{
    const QPointF offset = contentOffset();
    const qreal margin = document()->documentMargin();
    const qreal widest = document()->documentLayout()->documentSize().width();
    QRect clip = exposed;
    clip.setRight(std::min(
        clip.right(),
        static_cast<int>(offset.x() + std::max<qreal>(viewport()->width(), widest) - margin)));
    return clip;
}

// A selected block end shows as a strip a quarter of the line's height wide
// right of the line; the memo shows none for a selected line separator, so
// this finds where those strips go and the selected part of each line they
// end, clipped as the memo clips its text.
std::vector<ListingMemo::SeparatorStrip>
ListingMemo::selectedSeparatorStrips(const QRect &clip) const
{
    std::vector<SeparatorStrip> strips;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return strips;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
        return strips;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();

    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingRect(block).translated(offset);
        if (bounds.top() > clip.bottom() || block.position() >= end)
            break;
        offset.ry() += bounds.height();
        if (!block.isVisible() || bounds.bottom() < clip.top() ||
            block.position() + block.length() <= start)
            continue;
        const QString text = block.text();
        const QTextLayout *layout = block.layout();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int separator = block.position() + line.textStart() + line.textLength() - 1;
            if (!endsWithSeparator(text, line) || separator < start || separator >= end)
                continue;
            const QRectF lineRect = line.naturalTextRect().translated(bounds.topLeft());
            // The line's selected part.
            const int from = start - block.position();
            QRectF lineEnd = lineRect;
            if (from > line.textStart())
                lineEnd.setLeft(bounds.left() + line.cursorToX(from));
            const QRectF strip(lineRect.right(), lineRect.top(), lineRect.height() / 4,
                               lineRect.height());
            const QRectF shown = strip.intersected(QRectF(clip));
            if (!shown.isEmpty())
                strips.push_back({lineEnd.intersected(QRectF(clip)), shown, block, i, separator,
                                  bounds.topLeft()});
        }
    }
    return strips;
}

// The line of the listing around a position, with its line end: the memo
// selects a block that way on a triple click.
QTextCursor ListingMemo::lineAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const QString text = block.text();
    const auto offset = position - block.position();
    // (A negative start would search from the end.)
    const auto before = offset > 0 ? text.lastIndexOf(QChar::LineSeparator, offset - 1) : -1;
    const auto after = text.indexOf(QChar::LineSeparator, offset);
    const int first = block.position() + static_cast<int>(before + 1);
    const int last = after < 0 ? block.position() + block.length() - 1
                               : block.position() + static_cast<int>(after);
    QTextCursor cursor(document());
    cursor.setPosition(first);
    cursor.setPosition(std::min(last + 1, document()->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    return cursor;
}

// The word a double click at a position selects one block a line: the memo
// finds a word's ends across a line separator as it does not across a block
// end (at a line that starts with blanks it finds the word before it), so
// the word is found again within the line alone.
QTextCursor ListingMemo::wordAt(int position) const
{
    const QTextCursor line = lineAt(position);
    const int first = line.selectionStart();
    QTextDocument alone;
    alone.setPlainText(
        line.selectedText().remove(QChar::LineSeparator).remove(QChar::ParagraphSeparator));
    QTextCursor word(&alone);
    word.setPosition(std::min(position - first, alone.characterCount() - 1));
    if (!alone.isEmpty())
        word.select(QTextCursor::WordUnderCursor);
    QTextCursor cursor = textCursor();
    cursor.setPosition(first + word.anchor());
    cursor.setPosition(first + word.position(), QTextCursor::KeepAnchor);
    return cursor;
}

void ListingMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int position = cursorForPosition(event->position().toPoint()).position();
    const bool separated = event->button() == Qt::LeftButton &&
                           (textInteractionFlags() & Qt::TextSelectableByMouse) &&
                           document()->findBlock(position).text().contains(QChar::LineSeparator);
    const QTextCursor word = separated ? wordAt(position) : QTextCursor();
    if (separated && !word.hasSelection()) {
        // One block a line selects nothing here and leaves the X selection
        // as it is; the memo would select a word of another line and hand
        // it to the X selection. So the memo takes this double click as one
        // that cannot select, and the cursor goes where the click is.
        const Qt::TextInteractionFlags flags = textInteractionFlags();
        setTextInteractionFlags(flags & ~Qt::TextSelectableByMouse);
        QPlainTextEdit::mouseDoubleClickEvent(event);
        setTextInteractionFlags(flags);
        event->accept();
        if (word.position() != textCursor().position() || textCursor().hasSelection())
            setTextCursorInView(word);
    } else {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        if (separated && (word.anchor() != textCursor().anchor() ||
                          word.position() != textCursor().position())) {
            setTextCursorInView(word);
            // The X selection gets the word, as the memo gave it the other.
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (clipboard->supportsSelection())
                clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
        }
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_tripleClickPoint = event->position().toPoint();
    m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
}

void ListingMemo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_tripleClickTimer.timerId())
        m_tripleClickTimer.stop();
    else
        QPlainTextEdit::timerEvent(event);
}

void ListingMemo::mousePressEvent(QMouseEvent *event)
{
    const bool tripleClick = event->button() == Qt::LeftButton && m_tripleClickTimer.isActive() &&
                             (event->position().toPoint() - m_tripleClickPoint).manhattanLength() <
                                 QApplication::startDragDistance();
    const bool extends = event->button() == Qt::LeftButton &&
                         event->modifiers() == Qt::ShiftModifier && !m_tripleClickLine.isNull();
    const int top = verticalScrollBar()->value();
    const QTextCursor before = textCursor();
    const int position = before.position();
    // A press inside the selection may start dragging it: the memo keeps
    // extending by lines after it, as after a shift click.
    const int at = cursorForPosition(event->position().toPoint()).position();
    const bool inSelection =
        before.hasSelection() && at >= before.selectionStart() && at <= before.selectionEnd();
    QPlainTextEdit::mousePressEvent(event);
    if (tripleClick) {
        // The memo selected the block from where its cursor was; the line
        // goes from there too, and the view follows the cursor as it would.
        m_tripleClickTimer.stop();
        m_tripleClickLine = lineAt(position);
        setTextCursorInView(m_tripleClickLine, top);
        ensureCursorVisible();
    } else if (extends) {
        extendByLines(at);
        verticalScrollBar()->setValue(top);
        ensureCursorVisible();
    } else if (event->button() == Qt::LeftButton && !inSelection) {
        m_tripleClickLine = QTextCursor();
    }
}

void ListingMemo::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    if ((event->buttons() & Qt::LeftButton) && !m_tripleClickLine.isNull())
        extendByLines(cursorForPosition(event->position().toPoint()).position());
}

// Extends the selection of a triple click by whole lines to the line at a
// position, as the memo extends it by blocks; the view stays where the memo
// left it.
void ListingMemo::extendByLines(int position)
{
    QTextCursor cursor = textCursor();
    if (position >= m_tripleClickLine.selectionStart() &&
        position <= m_tripleClickLine.selectionEnd()) {
        cursor = m_tripleClickLine;
    } else if (position < m_tripleClickLine.selectionStart()) {
        cursor.setPosition(m_tripleClickLine.selectionEnd());
        cursor.setPosition(lineAt(position).selectionStart(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(m_tripleClickLine.selectionStart());
        cursor.setPosition(lineAt(position).selectionEnd(), QTextCursor::KeepAnchor);
    }
    setTextCursorInView(cursor);
}

// Sets the cursor without the scrolling setTextCursor does to show it: the
// view goes to the line it was at before (or to the given top line).
void ListingMemo::setTextCursorInView(const QTextCursor &cursor, std::optional<int> top)
{
    const int before = verticalScrollBar()->value();
    setTextCursor(cursor);
    verticalScrollBar()->setValue(top.value_or(before));
}
