#pragma once

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <string>

// The listing memo's text store. A block of the memo's document costs about
// three times the time and memory of a line within one, so a run's listing
// goes in with a point's three lines in one block, parted by line separators
// (U+2028), except for the last lines, which stay a block each. The memo
// shows, selects and copies both as lines; its plain text has '\n' for both.
//
// The memo positions its view by lines but counts a block it has not laid
// out yet as one line, and it places a view whose top line is inside a block
// a fraction of a pixel off from one starting at a block. So the listing
// layout counts a block's lines by its line separators until it is laid out,
// and the lines the view can reach at the end of a listing are blocks of
// their own: the view of a listing, wherever a run leaves it, is line for
// line and pixel for pixel the view of one block a line.
class ListingLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

  public:
    explicit ListingLayout(QTextDocument *document);

  protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
};

// Gives the memo an empty document of its own with the listing layout, set
// up as the memo sets up the document it makes itself.
void useListingLayout(QPlainTextEdit *memo);

// Appends lines, each ended by '\n', that hold whole points of three lines,
// as the memo's appendPlainText would append them one block a line.
void appendListing(QPlainTextEdit *memo, const std::string &lines);
