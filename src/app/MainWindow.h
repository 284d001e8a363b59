#pragma once

#include <QMainWindow>
#include <cstdint>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Controls.h"

class QAction;
class QMenu;
class QMenuBar;
class TOpenDialog;
class TSaveDialog;

// The main window. Its controls are public, named as the window designer
// named them, so that tests drive the window exactly as its menu does.
class TForm1 : public QMainWindow
{
  public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Event handlers, each defined in the file of the subsystem that owns it.
    void AboutClick(QObject *Sender);  // app/About/About.cpp
    void Clear1Click(QObject *Sender); // display/Reset.cpp
    void Start1Click(QObject *Sender); // compute/DifferenceRun.cpp
    void SaveClick(QObject *Sender);   // app/ParameterFile.cpp
    void OpenClick(QObject *Sender);   // app/ParameterFile.cpp
    void Exit1Click(QObject *Sender);  // app/MainWindow.cpp

    // The plot step of a run: display/ErrorPlots.cpp.
    void PlotErrors();

    // Sets the panes' accessible descriptions from the axis labels and the
    // plot options, "The pane is empty" while the labels are blank. Screen
    // readers are told of every change. Called once a command that changes
    // the plots has ended.
    void describePanes();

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
    TImage *Difference1 = nullptr;
    TLabel *Label8 = nullptr;
    TImage *Difference2 = nullptr;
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
    QAction *Save2 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Help2 = nullptr;
    QAction *About1 = nullptr;
    TOpenDialog *OpenDialog1 = nullptr;
    TCheckBox *CheckBox3 = nullptr;

    // The run parameters and result arrays, shared by Start, the plot step
    // and Open. All zero (the arrays empty) when the window is created.
    double X0 = 0;
    double X1 = 0;
    std::int32_t NGrid = 0;
    double H = 0;
    double Dx = 0;
    double X = 0;
    double D1 = 0;
    double D2 = 0;
    std::vector<double> Diff1;
    std::vector<double> Diff2;

  protected:
    bool event(QEvent *event) override;

  private:
    void createControls(QWidget *client);
    void createMenu();
    void createTabOrder();
    void nameControls();

    bool m_activatedOnce = false;
};
