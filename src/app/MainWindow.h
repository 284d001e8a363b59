#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>

#include "compute/DifferenceRun.h"
#include "display/GridColumns.h"
#include "views/Listing.h"
#include "views/PlotPane.h"
#include "widgets/Canvas.h"
#include "widgets/Controls.h"

struct AxisLabels;

class StudyWindow;
class QAction;
class QMenu;
class QMenuBar;
class QPoint;
struct PaneLabels;
struct PaneTexts;
class TOpenDialog;
class TSaveDialog;

// The main window. Its controls are public, named as the window designer
// named them, so that tests drive the window exactly as its menu does.
// The window has the run's variables (Run: X0, X1, NGrid, H, Dx, X, D1, D2,
// Diff1, Diff2), which Start, the plot step and Open share.
class TForm1 : public QMainWindow
{
  public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Event handlers, each defined in the file of the subsystem that owns it.
    void AboutClick(QObject *Sender);  // app/About/About.cpp
    void Clear1Click(QObject *Sender); // app/RunCommands.cpp
    void Start1Click(QObject *Sender); // app/RunCommands.cpp
    void SaveClick(QObject *Sender);   // app/ParameterFile.cpp
    void OpenClick(QObject *Sender);   // app/ParameterFile.cpp
    void Exit1Click(QObject *Sender);  // app/MainWindow.cpp

    // The plot step of a run on the two panes, with the eight axis labels.
    void PlotErrors();
    // The texts of the four parameter fields, as they stand.
    ParameterTexts parameterTexts() const;
    void showAxisLabels(const AxisLabels &labels);

    // Sets the panes' accessible descriptions from the axis labels and the
    // plot options, "The pane is empty" while the labels are blank. Screen
    // readers are told of every change. Called once a command that changes
    // the plots has ended.
    void describePanes();

    // The window "Error study" (app/ErrorAgainstHCommands.cpp): opened
    // at x, or brought up at the new x when it is open already. The panes
    // ask for it by their menus and double clicks.
    void showErrorAgainstH(double x);
    // File > Open Study...: the study window at BegX's x, its Open Study
    // dialog, and the study chosen there (app/ErrorAgainstHCommands.cpp).
    void OpenStudyClick(QObject *Sender);
    // The study window on the study file at `path` (the command line's
    // FILE.slopewise); a bad file is named in the error box.
    void openStudyFile(const QString &path);
    // The study window on the lesson of that name (the command line's
    // --lesson NAME); an unknown name is named in the error box, the study
    // window left as it was.
    void openLesson(const QString &name);
    // The x of the grid point of the last plotted run whose column is
    // nearest to the place on a pane; before any run, X0 from BegX.
    double paneX(TImage *pane, QPoint place) const;

    RunVariables Run;

    // The grid of the last plotted run, kept for the panes' places: the
    // run's arrays are released and Open overwrites the parameters.
    std::optional<PlottedGrid> LastPlot;
    StudyWindow *ErrorStudy1 = nullptr;

    QMenuBar *MainMenu1 = nullptr;
    QAction *Start1 = nullptr;
    QAction *Clear1 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TLabel *Label4 = nullptr;
    TEdit *BegX = nullptr;
    TEdit *EndX = nullptr;
    TEdit *GridN = nullptr;
    TEdit *Mesh = nullptr;
    TMemo *Memo1 = nullptr;
    TLabel *Label5 = nullptr;
    TBevel *Bevel1 = nullptr;
    TEdit *ValueX = nullptr;
    TLabel *Label6 = nullptr;
    TEdit *ValueF = nullptr;
    TLabel *Label7 = nullptr;
    PlotPane *Difference1 = nullptr;
    TLabel *Label8 = nullptr;
    PlotPane *Difference2 = nullptr;
    TLabel *Label9 = nullptr;
    TLabel *L_D1max = nullptr;
    TLabel *L_D1min = nullptr;
    TLabel *L_D2min = nullptr;
    TLabel *L_D2max = nullptr;
    TLabel *L_D1xmax = nullptr;
    TLabel *L_D1xmin = nullptr;
    TLabel *L_D2xmin = nullptr;
    TLabel *L_D2xmax = nullptr;
    TLabel *Label10 = nullptr;
    TLabel *Label11 = nullptr;
    TCheckBox *CheckBox1 = nullptr;
    TCheckBox *CheckBox2 = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    TSaveDialog *SaveDialog1 = nullptr;
    QMenu *File1 = nullptr;
    QAction *Open1 = nullptr;
    QAction *OpenStudy1 = nullptr;
    QAction *Save2 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Help2 = nullptr;
    QAction *About1 = nullptr;
    TOpenDialog *OpenDialog1 = nullptr;
    TCheckBox *CheckBox3 = nullptr;
    // The save dialogs of the panes' images and of the listing.
    TSaveDialog *ImageDialog = nullptr;
    TSaveDialog *ListingDialog = nullptr;

  protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void createControls(QWidget *client);
    void createMenu();
    void createTabOrder();
    void nameControls();
    // The panes' and the listing's menus: their dialogs, the error view
    // they ask for, the menu keys.
    void createContextMenus();
    // The texts of the labels around a pane.
    PaneLabels paneLabels(TImage *pane) const;
    PaneTexts paneTexts(TImage *pane) const;

    bool m_activatedOnce = false;
};
