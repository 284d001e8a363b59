#pragma once

#include <QAccessibleWidget>
#include <QPoint>
#include <QRect>
#include <QString>
#include <utility>

class ListingMemo;
class QTextBlock;
class QTextCharFormat;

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
    explicit ListingAccessible(ListingMemo *memo);

    // Makes Qt's accessibility give a ListingMemo this interface; once for
    // the program, whichever memo asks first.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString &text) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

  private:
    ListingMemo *memo() const;
    static QString formatAttributes(const QTextCharFormat &format, const QTextBlock &block);
    QPoint scrollBarPosition() const;
    std::pair<int, int> boundaries(int position, QAccessible::TextBoundaryType boundaryType) const;
    QString textAt(int position, int otherwise, QAccessible::TextBoundaryType boundaryType,
                   int *startOffset, int *endOffset) const;
};
