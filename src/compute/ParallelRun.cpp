#include "compute/ParallelRun.h"

#include <algorithm>
#include <limits>

#include "platform/FloatControl.h"

namespace {
// The scalars of a run, one copy per worker, over the shared arrays.
struct PointRun
{
    double X0, Dx, H;
    double X = 0, D1 = 0, D2 = 0;
    double *Diff1;
    double *Diff2;
};

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
} // namespace

unsigned ParallelRun::defaultThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

ParallelRun::ParallelRun(RunVariables &run, bool show, char separator, unsigned threads,
                         std::int32_t chunkPoints)
    : m_run(run), m_show(show), m_separator(separator), m_chunkPoints(std::max(1, chunkPoints)),
      m_points(std::int64_t(run.NGrid) + 1),
      m_chunkCount((m_points + m_chunkPoints - 1) / m_chunkPoints),
      m_chunks(new Chunk[static_cast<std::size_t>(m_chunkCount)]), m_firstFailed(kNone)
{
    // The workers compute with this thread's floating-point control state.
    const FloatControl control = FloatControl::current();
    const unsigned short controlWord = control.x87;
    const unsigned mxcsr = control.mxcsr;
    const auto wanted =
        static_cast<unsigned>(std::min<std::int64_t>(std::max(1u, threads), m_chunkCount));
    m_workers.reserve(wanted);
    for (unsigned t = 0; t < wanted; ++t) {
        {
            const std::lock_guard lock(m_mutex);
            ++m_running;
        }
        try {
            m_workers.emplace_back([this, controlWord, mxcsr] { work(controlWord, mxcsr); });
        } catch (const std::exception &) {
            // No room for another thread or its state (an address-space
            // limit): the workers started so far, or the caller's thread in
            // wait(), do the work.
            const std::lock_guard lock(m_mutex);
            --m_running;
            break;
        }
    }
}

ParallelRun::~ParallelRun()
{
    cancel();
}

void ParallelRun::work(unsigned short controlWord, unsigned mxcsr)
{
    FloatControl{controlWord, mxcsr}.apply();
    for (;;) {
        if (m_cancel.load(std::memory_order_relaxed))
            break;
        const std::int64_t c = m_next.fetch_add(1);
        if (c >= m_chunkCount || c > m_firstFailed.load())
            break;
        if (m_show) {
            std::unique_lock lock(m_mutex);
            m_progress.wait(lock, [&] {
                return c < m_taken + kAhead || m_cancel.load() || c > m_firstFailed.load();
            });
            if (m_cancel.load() || c > m_firstFailed.load())
                break;
        }
        computeChunk(c);
    }
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
    m_ended.notify_all();
}

void ParallelRun::computeChunk(std::int64_t c)
{
    Chunk &chunk = m_chunks[static_cast<std::size_t>(c)];
    PointRun local{m_run.X0, m_run.Dx, m_run.H, 0, 0, 0, m_run.Diff1.data(), m_run.Diff2.data()};
    const auto first = static_cast<std::int32_t>(c * m_chunkPoints);
    const auto end = static_cast<std::int32_t>(std::min(m_points, (c + 1) * m_chunkPoints));
    // The listing of the chunk is gathered in locals and handed to the chunk
    // once: neighbouring chunks share cache lines, and writing them point by
    // point would make the workers contend for them.
    std::string lines;
    PointValues last{};
    const auto keepShown = [&](std::int32_t count) {
        if (!m_show)
            return;
        chunk.lines = std::move(lines);
        chunk.last = last;
        chunk.shownCount = count;
    };
    // The point the chunk has reached; a failure there (an error of its
    // arithmetic, or no memory for its listing) fails the chunk.
    std::int32_t i = first;
    try {
        if (m_show)
            lines.reserve(static_cast<std::size_t>(end - first) * 100);
        for (; i < end; ++i) {
            if (m_cancel.load(std::memory_order_relaxed))
                return; // stays pending: never taken
            const PointValues point = differencePoint(local, i);
            if (m_show) {
                appendListingLines(lines, point, m_separator);
                last = point;
            }
        }
    } catch (...) {
        keepShown(i - first);
        chunk.failedAt = i;
        chunk.error = std::current_exception();
        std::int64_t failed = m_firstFailed.load();
        while (c < failed && !m_firstFailed.compare_exchange_weak(failed, c)) {
        }
        chunk.state.store(Failed, std::memory_order_release);
        {
            const std::lock_guard lock(m_mutex);
        }
        m_progress.notify_all();
        return;
    }
    keepShown(end - first);
    chunk.state.store(Done, std::memory_order_release);
    m_pointsDone.fetch_add(end - first, std::memory_order_relaxed);
}

bool ParallelRun::wait(std::chrono::milliseconds timeout)
{
    if (m_workers.empty()) {
        // No worker could start: the caller's thread computes a chunk at a
        // time.
        if (m_cancel.load())
            return true;
        const std::int64_t c = m_next.fetch_add(1);
        if (c >= m_chunkCount || c > m_firstFailed.load())
            return true;
        computeChunk(c);
        return false;
    }
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_running == 0; });
}

bool ParallelRun::takeShown(Shown &shown, std::size_t maxBytes)
{
    bool took = false;
    while (m_taken < m_chunkCount && shown.lines.size() < maxBytes) {
        Chunk &chunk = m_chunks[static_cast<std::size_t>(m_taken)];
        const int state = chunk.state.load(std::memory_order_acquire);
        if (state == Pending)
            break;
        took = true;
        shown.lines += chunk.lines;
        if (chunk.shownCount > 0) {
            shown.count += chunk.shownCount;
            shown.last = chunk.last;
        }
        std::string().swap(chunk.lines);
        // Nothing after a failed chunk belongs to the run.
        {
            const std::lock_guard lock(m_mutex);
            m_taken = state == Failed ? m_chunkCount : m_taken + 1;
        }
        m_progress.notify_all();
    }
    return took;
}

void ParallelRun::cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancel.store(true);
    }
    m_progress.notify_all();
    join();
}

void ParallelRun::join()
{
    if (m_joined)
        return;
    m_joined = true;
    for (std::thread &worker : m_workers)
        worker.join();
}

void ParallelRun::finish()
{
    join();
    const std::int64_t failed = m_firstFailed.load();
    if (failed == kNone) {
        // The run's X, D1 and D2 are those of its last point: computed once
        // more here, with the same bits in the arrays.
        differencePoint(m_run, m_run.NGrid);
        return;
    }
    const Chunk &chunk = m_chunks[static_cast<std::size_t>(failed)];
    const std::int32_t j = chunk.failedAt;
    // The single-threaded loop never reached the points after j: their
    // elements keep the zeros the arrays were sized with. Only the chunks
    // the workers took can have written any; the pages beyond stay
    // untouched.
    const std::int64_t reached =
        std::min(m_points, std::min(m_next.load(), m_chunkCount) * m_chunkPoints);
    std::fill(m_run.Diff1.begin() + j, m_run.Diff1.begin() + reached, 0.0);
    std::fill(m_run.Diff2.begin() + j, m_run.Diff2.begin() + reached, 0.0);
    // The point before leaves X, D1 and D2 as the failing point finds them;
    // the failing point, computed again, fails in the same step.
    if (j > 0)
        differencePoint(m_run, j - 1);
    differencePoint(m_run, j);
    std::rethrow_exception(chunk.error);
}
