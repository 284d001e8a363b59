#include <QApplication>

#include "app/Application.h"
#include "app/CloseRequests.h"
#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The window font and the icon hold for every window of the program,
    // the boxes and dialogs included; the launcher names the program.
    // Nothing is kept for the next run.
    QApplication::setFont(windowFont());
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("slopewise"));
    refreshDecimalSeparator();
    keepSettingsWithinTheRun();

    TForm1 Form1;
    Form1.show();
    endProgramOnCloseRequest(Form1);
    // "slopewise run.slopewise" opens the study window on that study once
    // the main window shows, "slopewise --lesson orders" on that lesson; a
    // bad file or an unknown lesson is named in the error box.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("--lesson"))
        QMetaObject::invokeMethod(
            &Form1, [&Form1, name = arguments.value(2)] { Form1.openLesson(name); },
            Qt::QueuedConnection);
    else if (arguments.size() > 1)
        QMetaObject::invokeMethod(
            &Form1, [&Form1, path = arguments.at(1)] { Form1.openStudyFile(path); },
            Qt::QueuedConnection);
    return app.exec();
}
