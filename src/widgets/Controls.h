#pragma once

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <limits>
#include <string>

#include "platform/WindowFont.h"

// The window library's controls, as thin Qt widgets.
using TCheckBox = QCheckBox;
using TBevel = QFrame;

// A single-line edit field. A text set by the program shows from its first
// character, as a field shows a value it is given: "-0.00318530179313799"
// in a narrow field shows "-0.0031853..." rather than its tail. The field
// takes texts of any length, typed, pasted or set; a line edit would stop
// at 32767 characters.
class TEdit : public QLineEdit
{
  public:
    explicit TEdit(QWidget *parent = nullptr) : QLineEdit(parent) { setMaxLength(kNoLimit); }
    TEdit(const QString &text, QWidget *parent) : TEdit(parent) { setText(text); }
    void setText(const QString &text)
    {
        QLineEdit::setText(text);
        setCursorPosition(0);
    }

  private:
    static constexpr int kNoLimit = std::numeric_limits<int>::max();
};

// A number text (or any text of single-byte characters) as the controls
// show it: each byte one character, the decimal separator included.
inline QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The accessible name a caption gives the field it labels: the caption
// without leading blanks and without the colons and blanks that end it.
// "Starting point for X :" gives "Starting point for X".
inline QString captionName(const QString &caption)
{
    qsizetype end = caption.size();
    while (end > 0 && (caption[end - 1] == u':' || caption[end - 1].isSpace()))
        --end;
    return caption.left(end).trimmed();
}

// A label that sizes itself to its caption whenever the caption or its font
// is set. A label with a buddy names it: the buddy's accessible name is
// captionName() of the caption, and follows every new caption.
class TLabel : public QLabel
{
  public:
    using QLabel::QLabel;
    // A plain-text label at its left and top, sized to its caption.
    TLabel(QWidget *parent, int left, int top, const QString &caption) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        move(left, top);
        setText(caption);
    }
    void setText(const QString &caption)
    {
        QLabel::setText(caption);
        adjustSize();
        nameBuddy();
    }
    // The field this label stands for: screen readers read the label as its
    // label (Qt's "labelled by" relation) and the caption as its name.
    void setBuddy(QWidget *buddy)
    {
        QLabel::setBuddy(buddy);
        nameBuddy();
    }

  protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            adjustSize();
    }

  private:
    void nameBuddy()
    {
        if (QWidget *field = buddy())
            field->setAccessibleName(captionName(text()));
    }
};

// A status bar showing one simple text across its width, with a size grip.
// The text is a permanent label, so menu status tips never blank it; the bar
// takes no focus. Screen readers find the bar as "Status line"; a new text
// is announced as a change of the text label's name, which is the text.
// Right of the text, a progress bar that long runs show.
class TStatusBar : public QStatusBar
{
  public:
    explicit TStatusBar(QWidget *parent = nullptr) : QStatusBar(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setSizeGripEnabled(true);
        setAccessibleName(QStringLiteral("Status line"));
        m_text->setTextFormat(Qt::PlainText);
        addPermanentWidget(m_text, 1);
        m_progress->setRange(0, 1000);
        m_progress->setTextVisible(false);
        m_progress->setFixedWidth(160);
        m_progress->setFocusPolicy(Qt::NoFocus);
        m_progress->setAccessibleName(QStringLiteral("Run progress"));
        addPermanentWidget(m_progress);
        m_progress->hide();
    }
    QString SimpleText() const { return m_text->text(); }
    // QLabel announces a new text itself, as a change of its name.
    void setSimpleText(const QString &text) { m_text->setText(text); }
    // The label that shows the text.
    const QLabel *textLabel() const { return m_text; }
    QProgressBar *progressBar() const { return m_progress; }

  private:
    QLabel *m_text = new QLabel(this);
    QProgressBar *m_progress = new QProgressBar(this);
};
