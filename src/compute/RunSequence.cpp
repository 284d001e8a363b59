#include "compute/RunSequence.h"

#include <new>

#include "compute/ParallelRun.h"
#include "platform/Exceptions.h"

namespace {
// The grid on all cores: the points listed as they are ready, the hooks
// asked between the steps whether to go on. False when cancelled.
bool computeOnAllCores(RunVariables &run, const RunRequest &request, RunHooks &hooks)
{
    ParallelRun work(run, request.show, request.separator);
    try {
        hooks.computing();
        bool more = false;
        for (;;) {
            // Ready lines go out without waiting.
            const bool ended = work.wait(more ? std::chrono::milliseconds(0) : request.idleWait);
            more = false;
            if (request.show) {
                ParallelRun::Shown shown;
                more = work.takeShown(shown, request.pieceBytes);
                if (shown.count > 0)
                    hooks.showPoints(shown.lines, shown.count, shown.last);
            }
            if (hooks.keepAlive(work.pointsDone(), work.points())) {
                work.cancel();
                hooks.computed();
                return false;
            }
            if (ended && !more)
                break;
        }
        work.finish();
    } catch (...) {
        hooks.computed();
        throw;
    }
    hooks.computed();
    return true;
}

// The grid on one thread, every point handed to the hooks.
void computeEveryPoint(RunVariables &run, const RunRequest &request, RunHooks &hooks)
{
    try {
        hooks.computing();
        std::string lines;
        differenceLoop(run, [&](std::int32_t, const PointValues &point) {
            if (request.show) {
                lines.clear();
                appendListingLines(lines, point, request.separator);
                hooks.showPoints(lines, 1, point);
            }
            hooks.point(point);
        });
    } catch (...) {
        hooks.computed();
        throw;
    }
    hooks.computed();
}
} // namespace

const char *runSequence(RunVariables &run, const RunRequest &request, RunHooks &hooks)
{
    hooks.status("Calculations are in progress");
    convertParameters(run, request.texts, request.readSeparator);
    if (const char *problem = parameterProblem(run)) {
        hooks.status(problem);
        return problem;
    }
    prepareResults(run);

    bool completed = true;
    try {
        if (request.everyPoint)
            computeEveryPoint(run, request, hooks);
        else
            completed = computeOnAllCores(run, request, hooks);
    } catch (const EOutOfMemory &) {
        // Short of memory, the arrays go back at once: whatever reports the
        // error needs room to do so.
        releaseResults(run);
        throw;
    } catch (const std::bad_alloc &) {
        releaseResults(run);
        throw;
    }
    if (!completed) {
        releaseResults(run);
        hooks.status("Calculations cancelled");
        throw EAbort();
    }

    hooks.plot(run);
    releaseResults(run);
    hooks.status("Now you could change the parameters");
    return nullptr;
}
