#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>

#include "OffscreenBenchmarkMain.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"

namespace {
// The program's start-up up to its first shown, reset and painted window:
// the same steps as main(), then the loop runs until the first activation
// has reset the display.
int startUp(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(windowFont());
    QApplication::setWindowIcon(programIcon());
    refreshDecimalSeparator();
    TForm1 Form1;
    Form1.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Form1.ValueX->text() == QStringLiteral(" ")) {
            Form1.repaint();
            app.quit();
        }
    });
    poll.start(0);
    return app.exec();
}

// A whole process from its start to its first reset window: loading the
// libraries and the platform plugin, the application object, the fonts, the
// window and its first activation.
void BM_ProcessStartUp(benchmark::State &state)
{
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(self, {QStringLiteral("--start-up")});
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            state.SkipWithError("the start-up run failed");
    }
}
BENCHMARK(BM_ProcessStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The window alone in a running application: building it, showing it and
// its first activation with the display reset.
void BM_FirstWindow(benchmark::State &state)
{
    for (auto _ : state) {
        TForm1 form;
        form.show();
        while (form.ValueX->text() != QStringLiteral(" "))
            QApplication::processEvents();
        form.repaint();
    }
}
BENCHMARK(BM_FirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// Without a display the benchmarks run on the offscreen platform; under X11
// (QT_QPA_PLATFORM=xcb) they measure the real window. "--start-up" makes the
// program one timed start-up of BM_ProcessStartUp.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[argc - 1], "--start-up") == 0)
        return startUp(argc - 1, argv);
    // The offscreen platform warns about size hints for every window shown.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarksWithApplication(argc, argv);
}
