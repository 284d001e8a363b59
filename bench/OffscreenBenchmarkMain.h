#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <sys/resource.h>

#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"

// The main() of a benchmark that builds windows: an application object
// first, on the offscreen platform when no display is set.
inline int runBenchmarksWithApplication(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whole Start handler on a shown window over N grid intervals, with
// "Hide results" ticked or not: three listing lines a point and the value
// fields following the points when shown, then the plot step. The reset
// between runs is not part of the figure. peak_MB is the process's peak
// resident size when the first run has ended, before the listing is read
// back for the check (run the benchmark alone for the figure of one run).
inline void benchmarkStartHandler(benchmark::State &state, std::int64_t n, bool hide)
{
    setDecimalSeparator('.');
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.GridN->setText(QString::number(n));
    form.CheckBox1->setChecked(hide);
    const qsizetype lines = hide ? 1 : 3 * (n + 1);
    for (auto _ : state) {
        form.Start1Click(nullptr);
        state.PauseTiming();
        if (!state.counters.count("peak_MB")) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
        }
        if (form.Memo1->toPlainText().count(u'\n') + 1 != lines) {
            state.SkipWithError("the listing is not what the run shows");
            break;
        }
        form.Clear1Click(nullptr);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (n + 1));
}
