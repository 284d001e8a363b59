#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "display/SelectorPlot.h"
#include "display/StudyPlots.h"

// One computation the error study window asks for, done away from the
// window's thread: the study of a function and a choice (when they
// changed), then the step selectors judged along x for one of the study's
// curves (when their inputs changed).
struct StudyJob
{
    // The function and choice to compute; empty to keep `curves`.
    std::optional<TestFunction> function;
    StudyChoice choice;
    // The study shown now: the selectors' experiment when no study is
    // computed, and what a result that skipped the selectors keeps.
    StudyCurves curves;
    // The selectors to judge at selectorIntervals + 1 points; judge is false
    // to keep their last study (its N is no valid number).
    std::vector<const StepSelector *> selectors;
    int selectorIntervals = 200;
    bool judge = true;
    // The name of the curve to judge; empty for the usual one (judgedCurve).
    std::string judged;
    // The inputs of the selector study shown now: equal ones skip the work.
    std::string selectorInputs;
    // Threads for the study's curves.
    unsigned threads = 1;
};

struct StudyResult
{
    std::optional<StudyCurves> curves;       // empty when the study was kept
    std::optional<SelectorCurves> selectors; // empty when they were kept
    std::string selectorInputs;
    // Why the job failed (an exception's text); empty when it did not.
    std::string failure;
};

// What a selector study depends on, as one text: the function, the judged
// curve's name, absolute or relative, [x0, x1], N, the noise's seed and the
// selectors.
std::string selectorInputs(const StudyCurves &curves, const std::string &judged, int n,
                           const std::vector<const StepSelector *> &selectors);

// The job's result; empty when `cancel` became true before it was done.
// The selectors are judged while the study's curves are computed, from the
// same first experiment, so the two use the machine's cores together.
std::optional<StudyResult> runStudyJob(const StudyJob &job, const std::atomic<bool> &cancel);
