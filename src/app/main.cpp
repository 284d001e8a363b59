#include <QApplication>

#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    refreshDecimalSeparator();
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
