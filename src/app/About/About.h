#pragma once

#include <QDialog>

#include "widgets/Controls.h"

class QPushButton;

// The About box: the program's name, a description in seven lines, its
// version and its maker's credits, closed by its one button. A fixed dialog
// with a client area of 344 x 336, centred on the screen when shown.
class TAboutBox : public QDialog
{
  public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QPushButton *OKButton = nullptr;
    TBevel *Bevel1 = nullptr;
    TLabel *SKUName = nullptr;
    TLabel *Version = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TLabel *Label4 = nullptr;
    TLabel *Label5 = nullptr;
    TLabel *Label6 = nullptr;
    TLabel *Label7 = nullptr;
    TLabel *Label8 = nullptr;
    TLabel *Label9 = nullptr;
    TLabel *Label10 = nullptr;
    TLabel *Label11 = nullptr;
    TLabel *Label12 = nullptr;
    TLabel *Label13 = nullptr;

    void setVisible(bool visible) override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Builds a fresh About box, shows it application-modal until it is closed
// and destroys it, also when showing it fails.
void ShowAboutBox();
