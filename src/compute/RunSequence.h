#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compute/DifferenceRun.h"

// What a run shows, and where: the window's status line, listing, value
// fields and panes, or the batch command's outputs. The run sequence calls
// these between its steps.
class RunHooks
{
  public:
    virtual ~RunHooks() = default;

    // The status line's new text.
    virtual void status(const char *text) = 0;
    // The arrays are sized and the computing begins (on all cores, the
    // workers started; or the loop on one thread); raising here ends the
    // run as an error in the computing.
    virtual void computing() {}
    // Lines of `count` consecutive points in grid order, each ended by '\n',
    // and the values of the last of them. Called only for a run that shows
    // its points.
    virtual void showPoints(const std::string &lines, std::int64_t count,
                            const PointValues &last) = 0;
    // Every point's values in grid order, for a run on one thread
    // (RunRequest::everyPoint), after the point's lines.
    virtual void point(const PointValues &) {}
    // Between the steps of a run on all cores, with the points done so far
    // of all; true cancels the run.
    virtual bool keepAlive(std::int64_t done, std::int64_t total) = 0;
    // The computing has ended: completed, cancelled or by an error.
    virtual void computed() {}
    // The plot step over the run's results (which it may replace).
    virtual void plot(RunVariables &run) = 0;
};

// How a run reads its parameters and computes.
struct RunRequest
{
    ParameterTexts texts;
    char readSeparator = '.'; // of the parameters' texts
    char separator = '.';     // of the listing
    bool show = false;        // list the points
    // Walk the grid on one thread and hand every point to the hooks; else
    // the grid is computed on all cores and only listed.
    bool everyPoint = false;
    // How much listing text the hooks take at once, and how long the
    // caller's thread waits for the workers while none is ready.
    std::size_t pieceBytes = std::size_t(256) << 10;
    std::chrono::milliseconds idleWait{10};
};

// Start's steps, for the window and the batch command: the status "in
// progress", the conversion of the texts into `run`, the checks, the
// arrays, the grid (listed through the hooks as its points are ready), the
// plot, the arrays released and the status "Now you could change the
// parameters". Gives the failed check's message (also shown as the status)
// or nullptr when the run completed.
//
// An error of the conversion or the sizing leaves the status "in
// progress"; an error in the computing leaves the points shown so far and
// the arrays as the failing point left them, except that short of memory
// (EOutOfMemory, std::bad_alloc) the arrays are released first: what reports
// the error needs room. A cancelled run releases the arrays, shows
// "Calculations cancelled" and raises EAbort.
const char *runSequence(RunVariables &run, const RunRequest &request, RunHooks &hooks);
