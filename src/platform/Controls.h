#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>

// The window library's controls, as thin Qt widgets.
using TEdit = QLineEdit;
using TMemo = QPlainTextEdit;
using TCheckBox = QCheckBox;
using TBevel = QFrame;

// A label that sizes itself to its caption whenever the caption is set.
class TLabel : public QLabel
{
public:
    using QLabel::QLabel;
    void setText(const QString &caption)
    {
        QLabel::setText(caption);
        adjustSize();
    }
};

// A status bar showing one simple text across its width. The text is a
// permanent label, so menu status tips never blank it.
class TStatusBar : public QStatusBar
{
public:
    explicit TStatusBar(QWidget *parent = nullptr) : QStatusBar(parent)
    {
        m_text->setTextFormat(Qt::PlainText);
        addWidget(m_text, 1);
    }
    QString SimpleText() const { return m_text->text(); }
    void setSimpleText(const QString &text) { m_text->setText(text); }

private:
    QLabel *m_text = new QLabel(this);
};
