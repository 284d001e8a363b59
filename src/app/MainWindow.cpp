#include "app/MainWindow.h"

#include <QAction>
#include <QEvent>
#include <QMenuBar>
#include <QScrollArea>

#include "app/Application.h"
#include "app/FileDialogs.h"
#include "platform/DecimalSeparator.h"

namespace {
struct Place
{
    int left, top, width, height;
};

// Places of the controls in the client area, in device-independent pixels.
constexpr Place kBegX{127, 12, 121, 24}, kEndX{127, 44, 121, 24}, kGridN{174, 77, 73, 24},
    kMesh{126, 109, 121, 24}, kBevel1{8, 146, 241, 2}, kCheckBox1{9, 152, 97, 17},
    kCheckBox2{105, 151, 97, 17}, kCheckBox3{196, 150, 61, 17}, kValueX{129, 173, 121, 24},
    kValueF{129, 200, 121, 24}, kMemo1{10, 249, 241, 208}, kDifference1{328, 8, 321, 185},
    kDifference2{328, 248, 321, 185};
constexpr int kClientWidth = 670, kClientHeight = 488, kStatusHeight = 19;
constexpr int kLeft = 235, kTop = 126;

template <typename Widget>
Widget *place(Widget *widget, const Place &p)
{
    widget->setGeometry(p.left, p.top, p.width, p.height);
    return widget;
}

TLabel *label(QWidget *parent, const char *caption, int left, int top)
{
    auto *l = new TLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->move(left, top);
    l->setText(QString::fromLatin1(caption));
    return l;
}
} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Slopewise"));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *client = new QWidget;
    client->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
    scroll->setWidget(client);
    setCentralWidget(scroll);

    Label1 = label(client, "Starting point for X :", 8, 16);
    BegX = place(new TEdit(QStringLiteral("0."), client), kBegX);
    Label2 = label(client, "Final point for X:", 8, 48);
    EndX = place(new TEdit(QStringLiteral("10."), client), kEndX);
    Label3 = label(client, "Number of grid-points for X:", 8, 80);
    GridN = place(new TEdit(QStringLiteral("500"), client), kGridN);
    Label4 = label(client, "Mesh width:", 8, 112);
    Mesh = place(new TEdit(QStringLiteral("0.001"), client), kMesh);
    Bevel1 = place(new TBevel(client), kBevel1);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    CheckBox1 = place(new TCheckBox(QStringLiteral("Hide results"), client), kCheckBox1);
    CheckBox1->setChecked(true);
    CheckBox2 = place(new TCheckBox(QStringLiteral("Log scale"), client), kCheckBox2);
    CheckBox3 = place(new TCheckBox(QStringLiteral("Lines"), client), kCheckBox3);
    CheckBox3->setChecked(true);
    Label5 = label(client, "Argument value (X):", 7, 177);
    ValueX = place(new TEdit(client), kValueX);
    Label6 = label(client, "Function value f(X):", 7, 203);
    ValueF = place(new TEdit(client), kValueF);
    Label7 = label(client, "     Numerical    Analytic    Difference", 13, 231);
    Memo1 = place(new TMemo(client), kMemo1);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    Difference1 = place(new TImage(client), kDifference1);
    Label8 = label(client, "|f'-g1|", 284, 96);
    L_D1max = label(client, "          ", 267, 9);
    L_D1min = label(client, "          ", 268, 179);
    L_D1xmin = label(client, "   ", 328, 195);
    Label10 = label(client, "X", 484, 197);
    L_D1xmax = label(client, "   ", 633, 195);
    Difference2 = place(new TImage(client), kDifference2);
    Label9 = label(client, "|f''-g2|", 280, 330);
    L_D2max = label(client, "          ", 268, 247);
    L_D2min = label(client, "           ", 264, 420);
    L_D2xmin = label(client, "   ", 328, 435);
    Label11 = label(client, "X", 488, 436);
    L_D2xmax = label(client, "   ", 633, 435);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
    setStatusBar(StatusBar1);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->DefaultExt = QStringLiteral("dat");
    OpenDialog1 = new TOpenDialog(this);

    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    Open1 = File1->addAction(QStringLiteral("&Open"));
    Save2 = File1->addAction(QStringLiteral("&Save"));
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Start1 = MainMenu1->addAction(QStringLiteral("&Start"));
    Clear1 = MainMenu1->addAction(QStringLiteral("&Clear"));
    Help2 = MainMenu1->addMenu(QStringLiteral("&Help"));
    About1 = Help2->addAction(QStringLiteral("&About..."));

    const auto bind = [this](QAction *action, void (TForm1::*handler)(QObject *)) {
        connect(action, &QAction::triggered, this,
                [this, action, handler] { dispatchEvent([&] { (this->*handler)(action); }); });
    };
    bind(Open1, &TForm1::OpenClick);
    bind(Save2, &TForm1::SaveClick);
    bind(Exit1, &TForm1::Exit1Click);
    bind(Start1, &TForm1::Start1Click);
    bind(Clear1, &TForm1::Clear1Click);
    bind(About1, &TForm1::AboutClick);

    move(kLeft, kTop);
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
}

TForm1::~TForm1() = default;

void TForm1::Exit1Click(QObject *)
{
    close();
}

bool TForm1::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // The display reset runs at the window's first activation only;
        // coming back from a dialog or another program leaves the display.
        if (!m_activatedOnce) {
            m_activatedOnce = true;
            dispatchEvent([this] { Clear1Click(this); });
        }
        break;
    case QEvent::LocaleChange:
        refreshDecimalSeparator();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}
