#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/Application.h"
#include "views/StudyWindow.h"

// Widget tests need an application object; without a display they run on
// the offscreen platform (also while CTest lists the tests). The user's home
// and configuration folders are a temporary folder of the run, so that no
// test touches the real ones, and the settings are kept as the program
// keeps them.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    QApplication app(argc, argv);
    keepSettingsWithinTheRun();
    // Tests read a study right after the change that asks for it; the tests
    // of background computing turn it on for their own windows.
    StudyWindow::setComputingInBackground(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
