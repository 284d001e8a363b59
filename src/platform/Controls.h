#pragma once

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <limits>

// The window library's controls, as thin Qt widgets.
using TMemo = QPlainTextEdit;
using TCheckBox = QCheckBox;
using TBevel = QFrame;

// The font of the windows: a Helvetica-like sans serif sized in pixels, so
// that every caption takes the room the layout gives it on any screen
// ("Starting point for X :" is 106 pixels wide, "Number of grid-points for
// X:" 147). Nimbus Sans comes with fonts-urw-base35; Helvetica and Arial are
// its metric twins. A pixel size of 12 is the window's ordinary text.
inline QFont windowFont(int pixelSize = 12)
{
    QFont font;
    font.setFamilies({QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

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

// A label that sizes itself to its caption whenever the caption or its font
// is set.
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
    }

  protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            adjustSize();
    }
};

// A status bar showing one simple text across its width, with a size grip.
// The text is a permanent label, so menu status tips never blank it; the bar
// takes no focus.
class TStatusBar : public QStatusBar
{
  public:
    explicit TStatusBar(QWidget *parent = nullptr) : QStatusBar(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setSizeGripEnabled(true);
        m_text->setTextFormat(Qt::PlainText);
        addPermanentWidget(m_text, 1);
    }
    QString SimpleText() const { return m_text->text(); }
    void setSimpleText(const QString &text) { m_text->setText(text); }

  private:
    QLabel *m_text = new QLabel(this);
};
