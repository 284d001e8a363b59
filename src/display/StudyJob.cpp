#include "display/StudyJob.h"

#include <exception>
#include <thread>

#include "platform/FloatControl.h"
#include "platform/NumberText.h"

std::string selectorInputs(const StudyCurves &curves, const std::string &judged, int n,
                           const std::vector<const StepSelector *> &selectors)
{
    const StudyChoice &study = curves.choice;
    const int judgedIndex = judgedCurve(curves.chosen, judged);
    const std::string name =
        judgedIndex < 0 ? "no formula chosen" : curves.chosen.names[std::size_t(judgedIndex)];
    std::string inputs = curves.caption + '\n' + name + '\n' + std::to_string(study.relative) +
                         '\n' + FloatToStr(study.x0, '.') + '\n' + FloatToStr(study.x1, '.') +
                         '\n' + std::to_string(n) + '\n' + std::to_string(study.seed);
    for (const StepSelector *selector : selectors)
        inputs.append(1, '\n').append(selector->name);
    return inputs;
}

namespace {
// The selector study of the judged curve's experiment, as
// computeSelectorCurves forms it but cancellable and on `threads` threads;
// an empty one when no formula is chosen, an incomplete one (dropped by the
// caller) when cancelled.
SelectorCurves judgeCurve(const StudyCurves &curves, const std::string &name, int n,
                          const std::vector<const StepSelector *> &selectors,
                          const std::atomic<bool> &cancel, unsigned threads)
{
    const StudyChoice &study = curves.choice;
    const int c = judgedCurve(curves.chosen, name);
    if (c < 0)
        return {curves.caption, "no formula chosen", {}, {}, {}};
    SelectorCurves judged{curves.caption, curves.chosen.names[std::size_t(c)], selectors, {}, {}};
    judged.points = judgeSelectorsAlongX(curves.chosen.experiments[std::size_t(c)], study.x0,
                                         study.x1, n, selectors, &cancel, threads);
    if (!cancel.load())
        judged.summary = summarizeSelectors(judged.points, selectors);
    return judged;
}
} // namespace

std::optional<StudyResult> runStudyJob(const StudyJob &job, const std::atomic<bool> &cancel)
{
    StudyResult result;
    // The selectors need only the study's experiments, which are known
    // before its curves are computed.
    StudyCurves head = job.curves;
    if (job.function) {
        head = StudyCurves{};
        head.choice = job.choice;
        head.caption = job.function->caption();
        head.chosen = studyExperiments(*job.function, job.choice);
    }
    result.selectorInputs = selectorInputs(head, job.judged, job.selectorIntervals, job.selectors);
    const bool judge = job.judge && result.selectorInputs != job.selectorInputs;
    std::exception_ptr failure;
    std::thread selectors;
    if (judge) {
        const FloatControl control = FloatControl::current();
        selectors = std::thread([&, control] {
            control.apply();
            try {
                result.selectors = judgeCurve(head, job.judged, job.selectorIntervals,
                                              job.selectors, cancel, job.threads);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    }
    std::exception_ptr studyFailure;
    try {
        if (job.function)
            result.curves = computeStudy(*job.function, job.choice, &cancel, job.threads);
    } catch (...) {
        studyFailure = std::current_exception();
    }
    if (selectors.joinable())
        selectors.join();
    for (const std::exception_ptr &thrown : {studyFailure, failure})
        if (thrown)
            std::rethrow_exception(thrown);
    if (cancel.load())
        return std::nullopt;
    return result;
}
