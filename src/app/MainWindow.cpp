#include "app/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <cmath>
#include <utility>

#include "app/RunGuard.h"
#include "display/PaneDescription.h"
#include "display/PlotSvg.h"
#include "platform/DecimalSeparator.h"
#include "widgets/ErrorBox.h"
#include "widgets/FileDialogs.h"

namespace {
struct Place
{
    int left, top, width, height;
};

// Places in the client area under the menu bar, in device-independent pixels.
constexpr Place kBegX{127, 12, 121, 24}, kEndX{127, 44, 121, 24}, kGridN{174, 77, 73, 24},
    kMesh{126, 109, 121, 24}, kBevel1{8, 146, 241, 2}, kCheckBox1{9, 152, 97, 17},
    kCheckBox2{105, 151, 97, 17}, kCheckBox3{196, 150, 61, 17}, kValueX{129, 173, 121, 24},
    kValueF{129, 200, 121, 24}, kMemo1{10, 249, 241, 208}, kDifference1{328, 8, 321, 185},
    kDifference2{328, 248, 321, 185};
// The client area; the status bar takes its bottom rows over the full width.
constexpr int kClientWidth = 670, kClientHeight = 488, kStatusHeight = 19;
// The window's place on the screen, as stored (no centring).
constexpr int kLeft = 235, kTop = 126;

template <typename Widget> Widget *place(Widget *widget, const Place &p)
{
    widget->setGeometry(p.left, p.top, p.width, p.height);
    return widget;
}

// A context menu asked for from the keyboard: the menu key (which the
// window system turns into a context menu event) or Shift+F10.
bool isKeyboardMenuRequest(const QEvent *event)
{
    if (event->type() == QEvent::ContextMenu)
        return static_cast<const QContextMenuEvent *>(event)->reason() ==
               QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
}

// Whether a control that receives the keys for a context menu has no menu
// of its own: a check box, or the window itself while no control has the
// focus. The edit fields and the listing have theirs.
bool hasNoMenuOfItsOwn(const QWidget *control, const QWidget *window)
{
    return control == window || qobject_cast<const QAbstractButton *>(control) != nullptr;
}
} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Slopewise"));
    setFont(windowFont());

    // The controls sit on a client widget of fixed size inside a scroll area,
    // so scroll bars appear when the window is made smaller than its contents.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *client = new QWidget;
    client->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
    scroll->setWidget(client);
    setCentralWidget(scroll);
    createControls(client);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setFixedHeight(kStatusHeight);
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
    setStatusBar(StatusBar1);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->DefaultExt = QStringLiteral("dat");
    OpenDialog1 = new TOpenDialog(this);

    createMenu();
    createTabOrder();
    createContextMenus();

    // The window's size is that of its client area plus the menu bar; the
    // frame around it is the window manager's. Under a fractional device
    // pixel ratio the window's edges are rounded to whole device pixels,
    // which can take a fraction of a pixel from the client area; one pixel
    // more keeps the contents clear of scroll bars.
    const qreal ratio = devicePixelRatioF();
    const int rounding = ratio == std::floor(ratio) ? 0 : 1;
    move(kLeft, kTop);
    resize(kClientWidth + rounding, MainMenu1->sizeHint().height() + kClientHeight + rounding);
    BegX->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::createControls(QWidget *client)
{
    Label1 = new TLabel(client, 8, 16, QStringLiteral("Starting point for X :"));
    const ParameterTexts initial = initialParameterTexts();
    BegX = place(new TEdit(QString::fromStdString(initial.BegX), client), kBegX);
    Label2 = new TLabel(client, 8, 48, QStringLiteral("Final point for X:"));
    EndX = place(new TEdit(QString::fromStdString(initial.EndX), client), kEndX);
    Label3 = new TLabel(client, 8, 80, QStringLiteral("Number of grid-points for X:"));
    GridN = place(new TEdit(QString::fromStdString(initial.GridN), client), kGridN);
    Label4 = new TLabel(client, 8, 112, QStringLiteral("Mesh width:"));
    Mesh = place(new TEdit(QString::fromStdString(initial.Mesh), client), kMesh);
    // A lowered box two pixels high: the rule under the parameter fields.
    Bevel1 = place(new TBevel(client), kBevel1);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CheckBox1 = place(new TCheckBox(QStringLiteral("Hide results"), client), kCheckBox1);
    CheckBox1->setChecked(true);
    CheckBox2 = place(new TCheckBox(QStringLiteral("Log scale"), client), kCheckBox2);
    CheckBox3 = place(new TCheckBox(QStringLiteral("Lines"), client), kCheckBox3);
    CheckBox3->setChecked(true);
    Label5 = new TLabel(client, 7, 177, QStringLiteral("Argument value (X):"));
    ValueX = place(new TEdit(client), kValueX);
    Label6 = new TLabel(client, 7, 203, QStringLiteral("Function value f(X):"));
    ValueF = place(new TEdit(client), kValueF);
    Label7 =
        new TLabel(client, 13, 231, QStringLiteral("     Numerical    Analytic    Difference"));
    Memo1 = place(new TMemo(client), kMemo1);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);

    // Each plot with its caption left of it at mid-height, its extremes left
    // of its top and bottom edges, and its x range under its edges.
    Difference1 = place(new PlotPane(client), kDifference1);
    Label8 = new TLabel(client, 284, 96, QString::fromLatin1(kPlot1Caption));
    L_D1max = new TLabel(client, 267, 9, QStringLiteral("          "));
    L_D1min = new TLabel(client, 268, 179, QStringLiteral("          "));
    L_D1xmin = new TLabel(client, 328, 195, QStringLiteral("   "));
    Label10 = new TLabel(client, 484, 197, QStringLiteral("X"));
    L_D1xmax = new TLabel(client, 633, 195, QStringLiteral("   "));
    Difference2 = place(new PlotPane(client), kDifference2);
    Label9 = new TLabel(client, 280, 330, QString::fromLatin1(kPlot2Caption));
    L_D2max = new TLabel(client, 268, 247, QStringLiteral("          "));
    L_D2min = new TLabel(client, 264, 420, QStringLiteral("           "));
    L_D2xmin = new TLabel(client, 328, 435, QStringLiteral("   "));
    Label11 = new TLabel(client, 488, 436, QStringLiteral("X"));
    L_D2xmax = new TLabel(client, 633, 435, QStringLiteral("   "));
    nameControls();
}

// What a screen reader says for each control; nothing of it shows. The
// parameter and value fields take their names from their captions.
void TForm1::nameControls()
{
    const std::pair<TLabel *, QWidget *> captions[] = {{Label1, BegX},   {Label2, EndX},
                                                       {Label3, GridN},  {Label4, Mesh},
                                                       {Label5, ValueX}, {Label6, ValueF}};
    for (const auto &[caption, field] : captions)
        caption->setBuddy(field);
    Memo1->setAccessibleName(QStringLiteral("Listing: Numerical, Analytic, Difference"));
    for (TImage *pane : {Difference1, Difference2}) {
        const PaneLabels labels = paneLabels(pane);
        pane->setAccessibleName(paneName(labels.quantity, labels.axis));
    }
    describePanes();
}

PaneLabels TForm1::paneLabels(TImage *pane) const
{
    if (pane == Difference1)
        return {Label8->text(),   Label10->text(), L_D1xmin->text(),
                L_D1xmax->text(), L_D1min->text(), L_D1max->text()};
    return {Label9->text(),   Label11->text(), L_D2xmin->text(),
            L_D2xmax->text(), L_D2min->text(), L_D2max->text()};
}

PaneTexts TForm1::paneTexts(TImage *pane) const
{
    const PaneLabels labels = paneLabels(pane);
    return {labels.quantity.toStdString(), labels.valueMax.toStdString(),
            labels.valueMin.toStdString(), labels.xMin.toStdString(),
            labels.xMax.toStdString(),     pane == Difference1 ? 0u : 1u};
}

void TForm1::describePanes()
{
    const PlotOptions style{CheckBox2->isChecked(), CheckBox3->isChecked()};
    for (TImage *pane : {Difference1, Difference2})
        pane->setAccessibleDescription(paneDescription(paneLabels(pane), style));
}

// File (Open, Open Study, Save, Exit), Start and Clear as commands on the bar itself,
// and Help (About...). No separators and no shortcut keys: the ampersands
// give the access keys. Each command runs its handler through the event
// dispatch, which shows an escaping exception in the error box. Start and
// Clear are the commands that change the plots; once they have ended, the
// panes' descriptions say what the plots now show.
void TForm1::createMenu()
{
    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    Open1 = File1->addAction(QStringLiteral("&Open"));
    // "y": S is Save's access key.
    OpenStudy1 = File1->addAction(QStringLiteral("Open Stud&y\u2026"));
    Save2 = File1->addAction(QStringLiteral("&Save"));
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Start1 = MainMenu1->addAction(QStringLiteral("&Start"));
    Clear1 = MainMenu1->addAction(QStringLiteral("&Clear"));
    Help2 = MainMenu1->addMenu(QStringLiteral("&Help"));
    About1 = Help2->addAction(QStringLiteral("&About..."));

    const auto bind = [this](QAction *action, void (TForm1::*handler)(QObject *),
                             bool changesPlots = false) {
        connect(action, &QAction::triggered, this, [this, action, handler, changesPlots] {
            // No command starts while a run is under way.
            if (RunGuard::underWay())
                return;
            dispatchEvent([&] { (this->*handler)(action); });
            if (changesPlots)
                describePanes();
        });
    };
    bind(Open1, &TForm1::OpenClick);
    bind(OpenStudy1, &TForm1::OpenStudyClick);
    bind(Save2, &TForm1::SaveClick);
    bind(Exit1, &TForm1::Exit1Click);
    bind(Start1, &TForm1::Start1Click, true);
    bind(Clear1, &TForm1::Clear1Click, true);
    bind(About1, &TForm1::AboutClick);
}

// BegX, EndX, GridN, Mesh, Memo1, ValueX, ValueF, CheckBox1, CheckBox2,
// CheckBox3, then round to BegX. Labels, bevel, panes and the status bar
// take no focus.
void TForm1::createTabOrder()
{
    QWidget *const order[] = {BegX,   EndX,   GridN,     Mesh,      Memo1,
                              ValueX, ValueF, CheckBox1, CheckBox2, CheckBox3};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::createContextMenus()
{
    // Both ask before they replace a file; a picture's name ends in its type.
    ImageDialog = new TSaveDialog(this);
    ImageDialog->DefaultExt = QStringLiteral("png");
    ImageDialog->OverwritePrompt = true;
    ImageDialog->ExtensionFromFilter = true;
    ListingDialog = new TSaveDialog(this);
    ListingDialog->DefaultExt = QStringLiteral("txt");
    ListingDialog->OverwritePrompt = true;

    for (PlotPane *pane : {Difference1, Difference2}) {
        pane->setImageDialog(ImageDialog);
        pane->setPlaceX([this, pane](QPoint place) { return paneX(pane, place); });
        pane->setTexts([this, pane] { return paneTexts(pane); });
        connect(pane, &PlotPane::errorViewRequested, this,
                [this](double x) { dispatchEvent([&] { showErrorAgainstH(x); }); });
    }
    Memo1->setListingDialog(ListingDialog);
    // The panes take no focus, so the keys that open a context menu reach
    // whichever control has it; they are looked at on their way there.
    qApp->installEventFilter(this);
}

// The menu key or Shift+F10 with the pointer over a pane opens that pane's
// menu at the pointer. Elsewhere, sent to a focused control without a menu
// of its own, it opens the first pane's menu at the pane's centre, so the
// panes' commands are reached without the mouse; to an edit field or the
// listing the key goes on and opens the field's own menu.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (!isKeyboardMenuRequest(event) || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != this)
        return false;
    const QPoint pointer = QCursor::pos();
    QWidget *under = QApplication::widgetAt(pointer);
    for (PlotPane *pane : {Difference1, Difference2}) {
        if (under == pane) {
            pane->openMenu(pane->mapFromGlobal(pointer));
            return true;
        }
    }
    // The key reaches the focused control first and then, unless taken,
    // its parents; only the control itself decides.
    QWidget *focused = QApplication::focusWidget();
    QWidget *receiver = focused ? focused : this;
    if (watched != receiver || !hasNoMenuOfItsOwn(receiver, this))
        return false;
    Difference1->openMenu(Difference1->rect().center());
    return true;
}

void TForm1::Exit1Click(QObject *)
{
    close();
}

bool TForm1::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // The display reset runs at the window's first activation only;
        // coming back from a dialog, a box or another program leaves the
        // display as it was.
        if (!m_activatedOnce) {
            m_activatedOnce = true;
            dispatchEvent([this] { Clear1Click(this); });
            describePanes();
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
