#pragma once

#include <QBasicTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTextBlock>
#include <QTextCursor>
#include <array>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class TSaveDialog;

// The listing memo: a plain text edit with the listing layout, which shows,
// selects, copies and edits lines parted by line separators as it does
// lines parted by block ends. Its plain text has '\n' for both. Where the
// memo would treat a block of several lines other than blocks of one line
// each (a selected line end, a word at a line's start, a triple click that
// selects a line), this class does what it does with blocks of one line.
class ListingMemo : public QPlainTextEdit
{
    Q_OBJECT

  public:
    explicit ListingMemo(QWidget *parent = nullptr);

    // Appends lines, each ended by '\n' and given in Latin-1, in whole points
    // of three lines, as appendPlainText would append them one block a line.
    // A point whose three lines each fit on one line of the memo goes into
    // one block.
    void appendListing(const std::string &lines);

    // The memo's context menu, by a right click or the menu keys: its own
    // commands (undo, redo, cut, copy, paste, delete, select all), a
    // separator, Save Listing As…, which writes through the window's dialog.
    void setListingDialog(TSaveDialog *dialog);
    QMenu *createMenu(const QPoint &viewportPos);
    void SaveListingClick();

  protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class ListingAccessible;

    void announceChange(int from, int charsRemoved, int charsAdded);
    void measureFont();
    int listingLinesBefore(const QTextBlock &block);
    void noteTop(QEvent *event);
    int topLineWithin(const QTextBlock &top) const;
    qreal listingLineHeight(const QTextBlock &block, int line) const;
    void keepTop(int from);
    // A selected line separator's strip, where a selected block end's would
    // be, and the selected part of the line it ends.
    struct SeparatorStrip
    {
        QRectF end;
        QRectF strip;
        QTextBlock block;
        int line = 0;
        int separator = 0; // its position in the document
        QPointF blockTopLeft;
    };
    QRect textClip(const QRect &exposed) const;
    std::vector<SeparatorStrip> selectedSeparatorStrips(const QRect &clip) const;
    void paintSeparatorStrips(const std::vector<SeparatorStrip> &strips, const QRect &clip);
    QBrush highlightBrush(QPalette::ColorRole role) const;
    QTextCursor lineAt(int position) const;
    QTextCursor wordAt(int position) const;
    void extendByLines(int position);
    void setTextCursorInView(const QTextCursor &cursor, std::optional<int> top = std::nullopt);

    QString m_measuredFont;
    std::array<qreal, 128> m_advance{};
    qreal m_kerning = 0;
    bool m_wholeLineHeight = false;
    QBasicTimer m_tripleClickTimer;
    QPoint m_tripleClickPoint;
    // The line a triple click selected, while its button is down.
    QTextCursor m_tripleClickLine;
    // The listing lines before a block, as last counted.
    int m_countedBlock = 0;
    int m_countedLines = 0;
    int m_countedPosition = -1; // none counted
    // The view's top as one block a line holds it: the listing line, the
    // line within it and where its block starts here.
    std::optional<std::pair<int, int>> m_top;
    int m_topPosition = 0;
    TSaveDialog *m_listingDialog = nullptr;
    QObject *m_textControl = nullptr;
    bool m_scrolling = false; // inside scrollContentsBy
    bool m_appending = false; // inside appendListing
};

using TMemo = ListingMemo;
