#include "app/About/About.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "app/MainWindow.h"
#include "widgets/ErrorBox.h"

namespace {
// A font of the box's own, in black: the name and the version stand out
// from the description in larger type.
void setOwnFont(TLabel *label, int pixelSize)
{
    label->setFont(windowFont(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->adjustSize();
}
} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Slopewise"));
    setFont(windowFont());
    setFixedSize(344, 336);

    SKUName = new TLabel(this, 15, 4, QStringLiteral("Slopewise"));
    setOwnFont(SKUName, 16);
    // One paragraph broken into lines; the doubled blanks and the trailing
    // blank are part of the text.
    Label7 = new TLabel(this, 16, 24,
                        QStringLiteral("This program calculates first and second derivatives"));
    Label8 = new TLabel(
        this, 16, 40, QStringLiteral("of the function f(x)=sin(x)  in the given  interval x with"));
    Label9 = new TLabel(this, 16, 56,
                        QStringLiteral("with the help of two-point and three-point methods,"));
    Label10 = new TLabel(this, 16, 72,
                         QStringLiteral("respectively. The true derivatives g1(x) and g2(x) are"));
    Label11 = new TLabel(this, 16, 88,
                         QStringLiteral("also calculated and the differences |f'(x)-g1(x)| and "));
    Label12 =
        new TLabel(this, 16, 104,
                   QStringLiteral("|f''(x)-g2(x)| are plotted as functions of x for the given"));
    Label13 = new TLabel(this, 16, 120, QStringLiteral("mesh width h."));

    // A lowered box three pixels high: the rule under the description.
    Bevel1 = new TBevel(this);
    Bevel1->setGeometry(14, 143, 309, 3);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    Version = new TLabel(this, 44, 150, QStringLiteral("Version 1.0 (February 2, 2000)"));
    setOwnFont(Version, 14);
    Label1 = new TLabel(this, 21, 175, QStringLiteral("Written by the Slopewise authors"));
    Label2 = new TLabel(this, 45, 191, QStringLiteral("Slopewise Numerics Workshop"));
    Label3 = new TLabel(this, 45, 207, QStringLiteral("Difference Methods Teaching Group"));
    Label4 = new TLabel(this, 46, 223, QStringLiteral("17 Gradient Lane, Exampleton EX4 2MP"));
    Label5 = new TLabel(this, 45, 246, QStringLiteral("Tel. 555-0142   Fax 555-0143"));
    Label6 = new TLabel(this, 45, 262, QStringLiteral("E-mail: slopewise@example.org"));

    // Enter presses it as the default button, Esc as the cancel button.
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(120, 300, 92, 31);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();
}

// Centred on the screen: the frame's top-left corner at half the difference
// between the screen's size and the box's outer size, never left of or above
// the screen's top-left corner. Before the box is first mapped its frame is
// not known yet; the frame of the window that opened it stands in for it.
// Placed before the window shows, so that the position is the frame's.
void TAboutBox::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        QSize frame = frameGeometry().size() - size();
        if (frame.isNull() && parentWidget()) {
            const QWidget *owner = parentWidget()->window();
            frame = owner->frameGeometry().size() - owner->size();
        }
        const QRect screenArea = screen()->geometry();
        const QSize outer = size() + frame;
        move(screenArea.left() + std::max(0, (screenArea.width() - outer.width()) / 2),
             screenArea.top() + std::max(0, (screenArea.height() - outer.height()) / 2));
    }
    QDialog::setVisible(visible);
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OKButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAboutBox()
{
    // The box exists only while it is shown; the pointer destroys it however
    // the showing ends. The modal result is not looked at.
    const auto box = std::make_unique<TAboutBox>(QApplication::activeWindow());
    execModal(*box);
}

void TForm1::AboutClick(QObject *)
{
    ShowAboutBox();
}
