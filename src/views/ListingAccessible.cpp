#include "views/ListingAccessible.h"

#include "views/Listing.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

ListingAccessible::ListingAccessible(ListingMemo *memo)
    : QAccessibleWidget(memo, QAccessible::EditableText)
{
}

void *ListingAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ListingAccessible::state() const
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

QString ListingAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return memo()->toPlainText();
    return QAccessibleWidget::text(type);
}

void ListingAccessible::setText(QAccessible::Text type, const QString &text)
{
    if (type == QAccessible::Value)
        memo()->setPlainText(text);
    else
        QAccessibleWidget::setText(type, text);
}

void ListingAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = memo()->textCursor();
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int ListingAccessible::selectionCount() const
{
    return memo()->textCursor().hasSelection() ? 1 : 0;
}

void ListingAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void ListingAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = memo()->textCursor();
    cursor.clearSelection();
    memo()->setTextCursor(cursor);
}

void ListingAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    memo()->setTextCursor(cursor);
}

int ListingAccessible::cursorPosition() const
{
    return memo()->textCursor().position();
}

void ListingAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(position);
    memo()->setTextCursor(cursor);
}

// The text between two offsets, a line end as '\n'.
QString ListingAccessible::text(int startOffset, int endOffset) const
{
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    return cursor.selectedText()
        .replace(QChar(QChar::ParagraphSeparator), u'\n')
        .replace(QChar(QChar::LineSeparator), u'\n');
}

QString ListingAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    const auto [start, end] = boundaries(offset, boundaryType);
    return textAt(start - 1, offset, boundaryType, startOffset, endOffset);
}

QString ListingAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset, int *endOffset) const
{
    const auto [start, end] = boundaries(offset, boundaryType);
    return textAt(end, offset, boundaryType, startOffset, endOffset);
}

QString ListingAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset) const
{
    return textAt(offset, offset, boundaryType, startOffset, endOffset);
}

int ListingAccessible::characterCount() const
{
    return memo()->document()->characterCount() - 1;
}

// A character's place as a plain memo gives it: within its block's
// layout, less the scroll bars' values. A line after a separator is
// placed as the first line of a block of its own.
QRect ListingAccessible::characterRect(int offset) const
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

int ListingAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint at = memo()->viewport()->mapFromGlobal(point) + scrollBarPosition();
    return memo()->document()->documentLayout()->hitTest(at, Qt::ExactHit);
}

// The format of the text at an offset, as "name:value;" pairs of the
// IAccessible2 text attributes, and the run of text it holds for: text
// of one format within the offset's line, or the line end alone, as in
// a block of its own.
QString ListingAccessible::attributes(int offset, int *startOffset, int *endOffset) const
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
    const auto separator = block.text().indexOf(QChar::LineSeparator, offset - block.position());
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

void ListingAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(startIndex);
    cursor.setPosition(endIndex, QTextCursor::KeepAnchor);
    memo()->setTextCursor(cursor);
    memo()->ensureCursorVisible();
}

void ListingAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void ListingAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void ListingAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

ListingMemo *ListingAccessible::memo() const
{
    return static_cast<ListingMemo *>(widget());
}

QString ListingAccessible::formatAttributes(const QTextCharFormat &format, const QTextBlock &block)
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

QPoint ListingAccessible::scrollBarPosition() const
{
    return {memo()->horizontalScrollBar()->sliderPosition(),
            memo()->verticalScrollBar()->sliderPosition()};
}

// Where the text of a kind around a position starts and ends one block
// a line. Inside a block of several lines, a word, sentence or
// paragraph is looked for in its line alone, as in a block of its own;
// characters and lines are where the layout shows them.
std::pair<int, int> ListingAccessible::boundaries(int position,
                                                  QAccessible::TextBoundaryType boundaryType) const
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
QString ListingAccessible::textAt(int position, int otherwise,
                                  QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                  int *endOffset) const
{
    if (position < 0 || position > characterCount())
        position = otherwise;
    const auto [start, end] = boundaries(position, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

namespace {
QAccessibleInterface *listingAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("ListingMemo"))
        return new ListingAccessible(static_cast<ListingMemo *>(object));
    return nullptr;
}
} // namespace

void ListingAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(listingAccessible);
        return true;
    }();
    (void)installed;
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
