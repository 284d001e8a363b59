#include "compute/DifferenceRun.h"

#include <new>

#include "platform/Exceptions.h"
#include "platform/MemoryRoom.h"
#include "platform/NumberText.h"
#include "platform/ParameterReader.h"

void convertParameters(RunVariables &run, const ParameterTexts &texts, char separator)
{
    run.X0 = storeDouble(StrToFloat(texts.BegX, separator));
    run.X1 = storeDouble(StrToFloat(texts.EndX, separator));
    run.NGrid = StrToInt(texts.GridN);
    run.H = storeDouble(StrToFloat(texts.Mesh, separator));
}

ParameterTexts readParameterTexts(TextReader &file, char separator, double &x0, double &x1,
                                  std::int32_t &nGrid, double &h)
{
    readParameters(file, x0, x1, nGrid, h);
    return {FloatToStr(x0, separator), FloatToStr(x1, separator), IntToStr(nGrid),
            FloatToStr(h, separator)};
}

const char *parameterProblem(const RunVariables &run)
{
    if (!(run.X1 > run.X0))
        return "Please check starting and final points for X";
    if (!(run.NGrid > 0))
        return "Number of grid points has to be positive non-zero integer";
    if (!(run.H > 0))
        return "Mesh width has to be positive non-zero real number";
    return nullptr;
}

namespace {
// The grid's limit: nGrid + 1 elements of 8 bytes must stay below 2^31 bytes.
constexpr std::int32_t kGridLimit = 268435455;
// What a run needs beside its arrays: the threads' stacks, the plot's
// buffers and the window's own (the window paints with helper threads that
// must still start).
constexpr std::uint64_t kWorkingReserve = std::uint64_t(64) << 20;
} // namespace

void prepareResults(RunVariables &run)
{
    if (run.NGrid < kGridLimit) {
        const std::uint64_t bytes = (std::uint64_t(run.NGrid) + 1) * sizeof(double);
        if (2 * bytes + kWorkingReserve > memoryRoom())
            throw EOutOfMemory();
    }
    setResultLength(run.Diff1, run.NGrid);
    setResultLength(run.Diff2, run.NGrid);
    run.Dx = gridStep(run.X0, run.X1, run.NGrid);
}

void setResultLength(ResultArray &array, std::int32_t nGrid)
{
    if (nGrid >= kGridLimit)
        throw ERangeError();
    try {
        // A fresh block, advised for large pages before anything touches
        // it: a run of millions of points spends otherwise a good part of
        // its time in page faults.
        ResultArray sized(static_cast<std::size_t>(nGrid) + 1);
        array.swap(sized);
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
}

void releaseResults(ResultArray &array)
{
    ResultArray().swap(array);
}

void releaseResults(RunVariables &run)
{
    releaseResults(run.Diff1);
    releaseResults(run.Diff2);
}

void appendListingLines(std::string &out, const PointValues &p, char separator)
{
    out += Format("f' : %2.7f  %2.7f  %1.10f", {p.d1, p.g1, p.diff1}, separator);
    out += '\n';
    out += Format("f'': %2.7f  %2.7f  %1.10f", {p.d2, p.g2, p.diff2}, separator);
    out += "\n \n";
}
