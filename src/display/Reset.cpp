#include "app/MainWindow.h"

// The display reset: blank value fields, an empty listing, blank axis labels,
// both panes framed in black on white, both pens black.
void TForm1::Clear1Click(QObject *)
{
    ValueX->setText(QStringLiteral(" "));
    ValueF->setText(QStringLiteral(" "));
    Memo1->clear();
    const QString threeBlanks(3, u' ');
    L_D1xmin->setText(threeBlanks);
    L_D1xmax->setText(threeBlanks);
    L_D2xmin->setText(threeBlanks);
    L_D2xmax->setText(threeBlanks);
    const QString tenBlanks(10, u' ');
    L_D1min->setText(tenBlanks);
    L_D1max->setText(tenBlanks);
    L_D2min->setText(tenBlanks);
    L_D2max->setText(tenBlanks);
    Difference1->Canvas().setPenColor(clBlack);
    Difference2->Canvas().setPenColor(clBlack);
    Difference1->Canvas().Rectangle(0, 0, Difference1->Width(), Difference1->Height());
    Difference2->Canvas().Rectangle(0, 0, Difference2->Width(), Difference2->Height());
    Difference1->update();
    Difference2->update();
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
}
