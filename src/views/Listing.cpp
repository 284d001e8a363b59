#include "views/Listing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// The user state of a block whose line count is that of its separators.
constexpr int kSeparated = 1;

// The listing lines a block holds: one, and one more for each line
// separator in it.
int listingLines(const QTextBlock &block)
{
    if (block.userState() != kSeparated)
        return 1;
    return 1 + static_cast<int>(block.text().count(QChar::LineSeparator));
}

// Whether the line of a block's layout ends with a line separator.
bool endsWithSeparator(const QString &text, const QTextLine &line)
{
    const int end = line.textStart() + line.textLength();
    return end > 0 && text.at(end - 1) == QChar::LineSeparator;
}
} // namespace

// What a screen reader gets from the listing memo: the text, its lines,
// words and paragraphs as a plain memo of one block a line gives them. A
// plain memo's own interface would give a line separator as a character of
// the text and a point's three lines as one paragraph, and find the word at
// a line's start across the separator before it.
class ListingAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
  public:
    explicit ListingAccessible(ListingMemo *memo)
        : QAccessibleWidget(memo, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        if (memo()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return memo()->toPlainText();
        return QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString &text) override
    {
        if (type == QAccessible::Value)
            memo()->setPlainText(text);
        else
            QAccessibleWidget::setText(type, text);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = memo()->textCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = memo()->textCursor();
        cursor.clearSelection();
        memo()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        memo()->setTextCursor(cursor);
    }

    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(position);
        memo()->setTextCursor(cursor);
    }

    // The text between two offsets, a line end as '\n'.
    QString text(int startOffset, int endOffset) const override
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        return cursor.selectedText()
            .replace(QChar(QChar::ParagraphSeparator), u'\n')
            .replace(QChar(QChar::LineSeparator), u'\n');
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override
    {
        const auto [start, end] = boundaries(offset, boundaryType);
        return textAt(start - 1, offset, boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override
    {
        const auto [start, end] = boundaries(offset, boundaryType);
        return textAt(end, offset, boundaryType, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return textAt(offset, offset, boundaryType, startOffset, endOffset);
    }

    int characterCount() const override { return memo()->document()->characterCount() - 1; }

    // A character's place as a plain memo gives it: within its block's
    // layout, less the scroll bars' values. A line after a separator is
    // placed as the first line of a block of its own.
    QRect characterRect(int offset) const override
    {
        const QTextBlock block = memo()->document()->findBlock(offset);
        if (!block.isValid())
            return {};
        const QTextLayout *layout = block.layout();
        const int relative = offset - block.position();
        const QTextLine line = layout->lineForTextPosition(relative);
        if (!line.isValid())
            return {};
        QTextBlock::iterator fragment = block.begin();
        QTextCharFormat format = block.charFormat();
        if (!fragment.atEnd()) {
            while (!fragment.atEnd() && !fragment.fragment().contains(offset))
                ++fragment;
            if (fragment.atEnd())
                --fragment;
            format = fragment.fragment().charFormat();
        }
        const QFontMetrics metrics(format.font());
        const QString character = text(offset, offset + 1);
        QRect rect;
        if (!character.isEmpty()) {
            const qreal lineY = block.text().contains(QChar::LineSeparator) ? 0 : line.y();
            const int height = metrics.height();
            rect = QRect(static_cast<int>(layout->position().x() + line.cursorToX(relative)),
                         static_cast<int>(layout->position().y() + lineY + line.ascent() +
                                          metrics.descent() - height),
                         metrics.horizontalAdvance(character), height);
            rect.moveTo(memo()->viewport()->mapToGlobal(rect.topLeft()));
        }
        return rect.translated(-scrollBarPosition());
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint at = memo()->viewport()->mapFromGlobal(point) + scrollBarPosition();
        return memo()->document()->documentLayout()->hitTest(at, Qt::ExactHit);
    }

    // The format of the text at an offset, as "name:value;" pairs of the
    // IAccessible2 text attributes, and the run of text it holds for: text
    // of one format within the offset's line, or the line end alone, as in
    // a block of its own.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int count = characterCount();
        if (offset == -2) // the cursor's place
            offset = cursorPosition();
        if (offset == -1 || offset == count) // the end: the last character
            offset = count - 1;
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        const QTextBlock block = memo()->document()->findBlock(offset);
        const int lineStart = memo()->lineAt(offset).selectionStart();
        // Where the line's end is: its separator, or the block's end.
        const auto separator =
            block.text().indexOf(QChar::LineSeparator, offset - block.position());
        const int lineEnd =
            block.position() + static_cast<int>(separator < 0 ? block.length() - 1 : separator);
        // A line end has the block's format; a character that of the text
        // around it, which runs no further than its line.
        QTextCharFormat format = block.charFormat();
        *startOffset = offset;
        *endOffset = offset + 1;
        for (QTextBlock::iterator it = block.begin(); offset < lineEnd && !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(offset)) {
                format = fragment.charFormat();
                *startOffset = std::max(fragment.position(), lineStart);
                *endOffset = std::min(fragment.position() + fragment.length(), lineEnd);
                break;
            }
        }
        return formatAttributes(format, block);
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(startIndex);
        cursor.setPosition(endIndex, QTextCursor::KeepAnchor);
        memo()->setTextCursor(cursor);
        memo()->ensureCursorVisible();
    }

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

  private:
    ListingMemo *memo() const { return static_cast<ListingMemo *>(widget()); }

    static QString formatAttributes(const QTextCharFormat &format, const QTextBlock &block)
    {
        QString attributes;
        const auto add = [&attributes](const char *name, const QString &value) {
            attributes += QLatin1String(name) + u':' + value + u';';
        };
        const auto rgb = [](const QColor &colour) {
            return QStringLiteral("rgb(%1,%2,%3)")
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue());
        };
        const QFont font = format.font();
        QString family = font.family();
        if (!family.isEmpty()) {
            // Characters of the attributes' syntax are escaped.
            for (const QChar c : {u'\\', u':', u',', u'=', u';', u'"'})
                family.replace(c, QString(u'\\') + c);
            add("font-family", u'"' + family + u'"');
        }
        if (const int size = static_cast<int>(font.pointSize()))
            add("font-size", QStringLiteral("%1pt").arg(size));
        add("font-weight",
            font.weight() > QFont::Normal ? QStringLiteral("bold") : QStringLiteral("normal"));
        add("font-style", font.style() == QFont::StyleItalic    ? QStringLiteral("italic")
                          : font.style() == QFont::StyleOblique ? QStringLiteral("oblique")
                                                                : QStringLiteral("normal"));
        QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
        if (underline == QTextCharFormat::NoUnderline && font.underline())
            underline = QTextCharFormat::SingleUnderline;
        QString underlineName;
        switch (underline) {
        case QTextCharFormat::SingleUnderline:
            underlineName = QStringLiteral("solid");
            break;
        case QTextCharFormat::DashUnderline:
        case QTextCharFormat::DotLine:
            underlineName = QStringLiteral("dash");
            break;
        case QTextCharFormat::DashDotLine:
            underlineName = QStringLiteral("dot-dash");
            break;
        case QTextCharFormat::DashDotDotLine:
            underlineName = QStringLiteral("dot-dot-dash");
            break;
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline:
            underlineName = QStringLiteral("wave");
            break;
        default:
            break;
        }
        if (!underlineName.isEmpty()) {
            add("text-underline-style", underlineName);
            add("text-underline-type", QStringLiteral("single"));
        }
        if (block.textDirection() == Qt::RightToLeft)
            add("writing-mode", QStringLiteral("rl"));
        const QTextCharFormat::VerticalAlignment vertical = format.verticalAlignment();
        add("text-position", vertical == QTextCharFormat::AlignSubScript ? QStringLiteral("sub")
                             : vertical == QTextCharFormat::AlignSuperScript
                                 ? QStringLiteral("super")
                                 : QStringLiteral("baseline"));
        if (format.background().style() == Qt::SolidPattern)
            add("background-color", rgb(format.background().color()));
        if (format.foreground().style() == Qt::SolidPattern)
            add("color", rgb(format.foreground().color()));
        switch (block.blockFormat().alignment() &
                (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) {
        case Qt::AlignLeft:
            add("text-align", QStringLiteral("left"));
            break;
        case Qt::AlignRight:
            add("text-align", QStringLiteral("right"));
            break;
        case Qt::AlignHCenter:
            add("text-align", QStringLiteral("center"));
            break;
        case Qt::AlignJustify:
            add("text-align", QStringLiteral("justify"));
            break;
        default:
            break;
        }
        return attributes;
    }

    QPoint scrollBarPosition() const
    {
        return {memo()->horizontalScrollBar()->sliderPosition(),
                memo()->verticalScrollBar()->sliderPosition()};
    }

    // Where the text of a kind around a position starts and ends one block
    // a line. Inside a block of several lines, a word, sentence or
    // paragraph is looked for in its line alone, as in a block of its own;
    // characters and lines are where the layout shows them.
    std::pair<int, int> boundaries(int position, QAccessible::TextBoundaryType boundaryType) const
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.clearSelection();
        cursor.setPosition(position);
        const bool withinLine = boundaryType == QAccessible::WordBoundary ||
                                boundaryType == QAccessible::SentenceBoundary ||
                                boundaryType == QAccessible::ParagraphBoundary;
        if (!withinLine || !cursor.block().text().contains(QChar::LineSeparator))
            return QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
        const QTextCursor line = memo()->lineAt(position);
        const int first = line.selectionStart();
        QTextDocument alone;
        alone.setPlainText(
            line.selectedText().remove(QChar::LineSeparator).remove(QChar::ParagraphSeparator));
        QTextCursor within(&alone);
        within.setPosition(position - first);
        const auto [start, end] = QAccessible::qAccessibleTextBoundaryHelper(within, boundaryType);
        return {first + start, first + end};
    }

    // The text of a kind around a position (one out of the text keeps the
    // one given before it, as a text cursor keeps its place).
    QString textAt(int position, int otherwise, QAccessible::TextBoundaryType boundaryType,
                   int *startOffset, int *endOffset) const
    {
        if (position < 0 || position > characterCount())
            position = otherwise;
        const auto [start, end] = boundaries(position, boundaryType);
        *startOffset = start;
        *endOffset = end;
        return text(start, end);
    }
};

namespace {
QAccessibleInterface *listingAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("ListingMemo"))
        return new ListingAccessible(static_cast<ListingMemo *>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(listingAccessible);
        return true;
    }();
    (void)installed;
}
} // namespace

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

ListingMemo::ListingMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    installAccessibleFactory();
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

// Tells a screen reader of a change to the text: the removed characters (as
// blanks, since they are gone) and the inserted ones, a line end as a block
// end.
void ListingMemo::announceChange(int from, int charsRemoved, int charsAdded)
{
    // The control connects itself again whenever it takes new text (after
    // the memo's own connection, so it is not yet called when this runs).
    if (m_textControl)
        disconnect(document(), &QTextDocument::contentsChange, m_textControl, nullptr);
    if (!QAccessible::isActive())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(from);
    // (The count of characters is one too many right after a new document.)
    cursor.setPosition(std::min(document()->characterCount() - 1, from + charsAdded),
                       QTextCursor::KeepAnchor);
    const QString added = cursor.selectedText().replace(QChar(QChar::LineSeparator),
                                                        QChar(QChar::ParagraphSeparator));
    const QString removed(charsRemoved, u' ');
    if (charsRemoved == 0) {
        QAccessibleTextInsertEvent event(this, from, added);
        QAccessible::updateAccessibility(&event);
    } else if (charsAdded == 0) {
        QAccessibleTextRemoveEvent event(this, from, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, from, removed, added);
        QAccessible::updateAccessibility(&event);
    }
}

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

namespace {
// A plain text edit that gives its selection's clipboard data.
class SelectionData : public QPlainTextEdit
{
  public:
    using QPlainTextEdit::createMimeDataFromSelection;
};

// What leaves the memo by the clipboard or a drag: the formats and plain text
// the memo gives, and the rich formats (HTML, ODF, Markdown) of the same
// lines one block a line, made only when asked for, so that a word processor
// gets one paragraph a line.
class ListingMimeData : public QMimeData
{
  public:
    ListingMimeData(QMimeData *plain, const QTextDocumentFragment &lines)
        : m_plain(plain), m_lines(lines)
    {
    }

    QStringList formats() const override { return m_plain->formats(); }
    bool hasFormat(const QString &mimeType) const override { return m_plain->hasFormat(mimeType); }

  protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (mimeType == QLatin1String("text/plain") || !m_plain->hasFormat(mimeType))
            return m_plain->data(mimeType);
        if (!m_rich) {
            // The lines in a document of their own, each line separator
            // made a block end.
            QTextDocument document;
            document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
            QTextCursor cursor(&document);
            cursor.insertFragment(m_lines);
            for (QTextCursor separator = document.find(QString(QChar::LineSeparator));
                 !separator.isNull();
                 separator = document.find(QString(QChar::LineSeparator), separator)) {
                separator.insertBlock();
            }
            // The user state marks the layout's blocks of several lines.
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                block.setUserState(-1);
            SelectionData edit;
            edit.setDocument(&document);
            edit.selectAll();
            m_rich.reset(edit.createMimeDataFromSelection());
            edit.setDocument(nullptr);
        }
        return m_rich->data(mimeType);
    }

  private:
    std::unique_ptr<QMimeData> m_plain;
    QTextDocumentFragment m_lines;
    mutable std::unique_ptr<QMimeData> m_rich;
};
} // namespace

QMimeData *ListingMemo::createMimeDataFromSelection() const
{
    return new ListingMimeData(QPlainTextEdit::createMimeDataFromSelection(),
                               QTextDocumentFragment(textCursor()));
}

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
