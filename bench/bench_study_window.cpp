// The error study's redraw: both figures built from computed curves and
// painted at the window's plot sizes, for 42 curves of 400 h (every f'
// formula in every precision) with models and marks beside an along-x
// plot of 1,001 points; and the computing behind a change of the default
// choice (two curves) and of 42 curves; and the window's whole job behind
// a change, as its worker thread runs it (both cores: curves in parallel,
// the selectors beside them): one control of six curves changed (x, so the
// selectors are judged again) with the two figures drawn, and 42 curves
// of 400 h with the along-x plot's 1,000 intervals and the selectors' 200.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "display/StudyJob.h"
#include "display/StudyPlots.h"

namespace {
StudyChoice allFirstDerivativeFormulas()
{
    StudyChoice choice;
    choice.x = 1.02;
    choice.derivatives = {1};
    choice.formulas.clear();
    for (const Formula &formula : formulas())
        if (formula.derivative == 1)
            choice.formulas.push_back(formula.id);
    choice.precisions.clear();
    for (const PrecisionInfo &precision : precisions())
        choice.precisions.push_back(precision.id);
    return choice;
}

// 42 curves over h; along x one curve of 1,000 intervals copied to each.
StudyCurves fortyTwoCurves()
{
    const auto sin = TestFunction::parse("sin");
    StudyChoice choice = allFirstDerivativeFormulas();
    choice.alongIntervals = 1;
    StudyCurves curves = computeStudy(*sin, choice);
    const StudyExperiments one = studyExperiments(*sin, StudyChoice{});
    const std::vector<StudyCurve> along =
        alongX({one.experiments.front()}, 0, 10, 1000, choice.alongH);
    curves.along.assign(curves.overH.size(), along.front());
    return curves;
}

void Redraw42CurvesOf400HAndAlongXOf1000(benchmark::State &state)
{
    const StudyCurves curves = fortyTwoCurves();
    for (auto _ : state) {
        const QImage h = studyImage(studyHFigure(curves, {}, 1E-3, '.'), QSize(950, 460), 1);
        const QImage x = studyImage(studyXFigure(curves, {}, '.'), QSize(950, 300), 1);
        benchmark::DoNotOptimize(h.constBits());
        benchmark::DoNotOptimize(x.constBits());
    }
    state.counters["curves"] = double(curves.overH.size());
}

void ComputeDefaultChoice(benchmark::State &state)
{
    const auto sin = TestFunction::parse("sin");
    StudyChoice choice;
    choice.x = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(computeStudy(*sin, choice));
}

void Compute42CurvesOverHOnly(benchmark::State &state)
{
    const auto sin = TestFunction::parse("sin");
    StudyChoice choice = allFirstDerivativeFormulas();
    choice.alongIntervals = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(computeStudy(*sin, choice));
}
StudyJob windowJob(StudyChoice choice)
{
    StudyJob job;
    job.function = *TestFunction::parse("sin");
    job.choice = std::move(choice);
    for (const StepSelector &selector : stepSelectors())
        job.selectors.push_back(&selector);
    job.selectorIntervals = 200;
    job.threads = 2;
    return job;
}

// Central f' in the six precisions; each iteration computes the study at
// another x and judges the selectors again (as a change of formula or
// precision does), then draws both figures.
void ChangeOneControlOfSixCurves(benchmark::State &state)
{
    StudyChoice choice = allFirstDerivativeFormulas();
    choice.formulas = {FormulaId::Central};
    StudyJob job = windowJob(choice);
    const std::atomic<bool> cancel{false};
    int step = 0;
    for (auto _ : state) {
        job.choice.x = 1 + 0.01 * (++step % 50);
        const std::optional<StudyResult> result = runStudyJob(job, cancel);
        const QImage h =
            studyImage(studyHFigure(*result->curves, {}, 1E-3, '.'), QSize(700, 420), 1);
        const QImage x = studyImage(studyXFigure(*result->curves, {}, '.'), QSize(700, 300), 1);
        benchmark::DoNotOptimize(h.constBits());
        benchmark::DoNotOptimize(x.constBits());
    }
    state.counters["curves"] = double(job.choice.precisions.size());
}

// Central f' in the six precisions at another x: the selectors' inputs do
// not change with x, so only the study is computed, then drawn.
void ChangeXOfSixCurves(benchmark::State &state)
{
    StudyChoice choice = allFirstDerivativeFormulas();
    choice.formulas = {FormulaId::Central};
    StudyJob job = windowJob(choice);
    const std::atomic<bool> cancel{false};
    job.selectorInputs = runStudyJob(job, cancel)->selectorInputs;
    int step = 0;
    for (auto _ : state) {
        job.choice.x = 1 + 0.01 * (++step % 50);
        const std::optional<StudyResult> result = runStudyJob(job, cancel);
        if (result->selectors) {
            state.SkipWithError("the selectors were judged again");
            break;
        }
        const QImage h =
            studyImage(studyHFigure(*result->curves, {}, 1E-3, '.'), QSize(700, 420), 1);
        const QImage x = studyImage(studyXFigure(*result->curves, {}, '.'), QSize(700, 300), 1);
        benchmark::DoNotOptimize(h.constBits());
        benchmark::DoNotOptimize(x.constBits());
    }
}

void Compute42CurvesAlongXAndSelectors(benchmark::State &state)
{
    StudyJob job = windowJob(allFirstDerivativeFormulas());
    job.threads = unsigned(state.range(0));
    const std::atomic<bool> cancel{false};
    int step = 0;
    for (auto _ : state) {
        job.choice.x = 1 + 0.01 * (++step % 50);
        benchmark::DoNotOptimize(runStudyJob(job, cancel));
    }
    state.counters["threads"] = double(job.threads);
}
} // namespace

BENCHMARK(ChangeOneControlOfSixCurves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChangeXOfSixCurves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Compute42CurvesAlongXAndSelectors)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Redraw42CurvesOf400HAndAlongXOf1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ComputeDefaultChoice)->Unit(benchmark::kMillisecond);
BENCHMARK(Compute42CurvesOverHOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the figures' texts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
