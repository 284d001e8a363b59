#include "views/ListingMimeData.h"

#include "views/Listing.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// A plain text edit that gives its selection's clipboard data.
class SelectionData : public QPlainTextEdit
{
  public:
    using QPlainTextEdit::createMimeDataFromSelection;
};
} // namespace

QVariant ListingMimeData::retrieveData(const QString &mimeType, QMetaType) const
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

QMimeData *ListingMemo::createMimeDataFromSelection() const
{
    return new ListingMimeData(QPlainTextEdit::createMimeDataFromSelection(),
                               QTextDocumentFragment(textCursor()));
}
