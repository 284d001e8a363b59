#pragma once

#include <QMimeData>
#include <QTextDocumentFragment>
#include <memory>

// What leaves the listing memo by the clipboard or a drag: the formats and
// plain text the memo gives, and the rich formats (HTML, ODF, Markdown) of
// the same lines one block a line, made only when asked for, so that a word
// processor gets one paragraph a line.
class ListingMimeData : public QMimeData
{
  public:
    // Takes the memo's own data for the selection, and the selected lines.
    ListingMimeData(QMimeData *plain, const QTextDocumentFragment &lines)
        : m_plain(plain), m_lines(lines)
    {
    }

    QStringList formats() const override { return m_plain->formats(); }
    bool hasFormat(const QString &mimeType) const override { return m_plain->hasFormat(mimeType); }

  protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

  private:
    std::unique_ptr<QMimeData> m_plain;
    QTextDocumentFragment m_lines;
    mutable std::unique_ptr<QMimeData> m_rich;
};
