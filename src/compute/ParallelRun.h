#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compute/DifferenceRun.h"

// The grid loop of a run on worker threads, with exactly the results of
// differenceLoop: every point is computed by differencePoint with the same
// arithmetic, each worker on its own copy of the run's scalars (X0, Dx, H,
// X, D1, D2) writing only its own elements of the shared arrays.
//
// The grid is cut into chunks of consecutive points, taken by the workers in
// increasing order. A point that fails ends the run as the single-threaded
// loop ends it: finish() brings the arrays and X, D1, D2 to the state the
// first failing point in grid order leaves and raises its exception. When the
// points are shown, each chunk gathers its listing lines and the last point's
// values; the caller takes them chunk after chunk in grid order.
//
// The caller's thread drives the run: wait() for the workers now and then,
// takeShown() what is ready, and finish() (or cancel()) at the end. The
// destructor stops and joins the workers in any case.
class ParallelRun
{
  public:
    // The machine's cores, at least one.
    static unsigned defaultThreads();

    // Starts the workers over points 0 to run.NGrid; run.Diff1 and run.Diff2
    // are sized and run.Dx set (prepareResults).
    ParallelRun(RunVariables &run, bool show, char separator, unsigned threads = defaultThreads(),
                std::int32_t chunkPoints = kChunkPoints);
    ~ParallelRun();
    ParallelRun(const ParallelRun &) = delete;
    ParallelRun &operator=(const ParallelRun &) = delete;

    // Waits until the workers have all ended or the timeout has passed;
    // true when they have ended.
    bool wait(std::chrono::milliseconds timeout);

    // Points computed so far (counted chunk by chunk), of run.NGrid + 1.
    std::int64_t pointsDone() const { return m_pointsDone.load(std::memory_order_relaxed); }
    std::int64_t points() const { return m_points; }

    // What the listing of the shown points gained: lines of consecutive
    // points in grid order, each ended by '\n', and the last of them.
    struct Shown
    {
        std::string lines;
        std::int64_t count = 0; // points
        PointValues last{};     // the last of them
    };
    // Moves the lines of the chunks that are ready next in grid order into
    // `shown` (appending), up to about maxBytes of text; false when no chunk
    // was ready. A failed chunk gives the lines of the points before its
    // failure, and no chunk after it is ever ready.
    bool takeShown(Shown &shown, std::size_t maxBytes);

    // Stops the workers at the points they have reached and joins them.
    void cancel();

    // Joins the workers. When a point failed, sets the arrays and X, D1, D2
    // of `run` exactly as the single-threaded loop leaves them at its first
    // failing point and raises that point's exception; otherwise X, D1 and
    // D2 are those of the last point.
    void finish();

    static constexpr std::int32_t kChunkPoints = 4096;

  private:
    enum State : int { Pending, Done, Failed };
    struct Chunk
    {
        std::atomic<int> state{Pending};
        std::int32_t failedAt = 0; // the failing point of a failed chunk
        std::exception_ptr error;
        std::string lines;
        std::int64_t shownCount = 0;
        PointValues last{};
    };

    void work(unsigned short controlWord, unsigned mxcsr);
    void computeChunk(std::int64_t c);
    void join();

    RunVariables &m_run;
    const bool m_show;
    const char m_separator;
    const std::int32_t m_chunkPoints;
    const std::int64_t m_points;
    const std::int64_t m_chunkCount;
    std::unique_ptr<Chunk[]> m_chunks;

    std::atomic<std::int64_t> m_next{0};
    std::atomic<std::int64_t> m_firstFailed;
    std::atomic<std::int64_t> m_pointsDone{0};
    std::atomic<bool> m_cancel{false};
    // Chunks the caller has taken, in grid order; written under m_mutex, where
    // the workers of a shown run read it.
    std::int64_t m_taken = 0;

    // Shown runs keep the workers at most kAhead chunks before the caller,
    // so that listing text waiting for the window stays small.
    static constexpr std::int64_t kAhead = 4;
    std::mutex m_mutex;
    std::condition_variable m_progress; // a chunk was taken or the run stopped
    std::condition_variable m_ended;    // a worker ended
    unsigned m_running = 0;

    std::vector<std::thread> m_workers;
    bool m_joined = false;
};
