#include "compute/DifferenceRun.h"

#include <new>

#include "platform/Exceptions.h"
#include "platform/MemoryRoom.h"
#include "platform/NumberText.h"

void convertParameters(RunVariables &run, const ParameterTexts &texts, char separator)
{
    run.X0 = storeDouble(StrToFloat(texts.BegX, separator));
    run.X1 = storeDouble(StrToFloat(texts.EndX, separator));
    run.NGrid = StrToInt(texts.GridN);
    run.H = storeDouble(StrToFloat(texts.Mesh, separator));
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

void prepareResults(RunVariables &run)
{
    setResultLength(run.Diff1, run.NGrid);
    setResultLength(run.Diff2, run.NGrid);
    run.Dx = gridStep(run.X0, run.X1, run.NGrid);
}

void setResultLength(std::vector<double> &array, std::int32_t nGrid)
{
    // nGrid + 1 elements of 8 bytes must stay below 2^31 bytes.
    if (nGrid >= 268435455)
        throw ERangeError();
    try {
        // Reserved first and filled with zeros afterwards, so that the
        // memory can be given large pages before the zeros touch it: a run
        // of millions of points spends otherwise a good part of its serial
        // time in page faults.
        const std::size_t count = static_cast<std::size_t>(nGrid) + 1;
        std::vector<double> sized;
        sized.reserve(count);
        adviseLargePages(sized.data(), count * sizeof(double));
        sized.resize(count);
        array.swap(sized);
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
}

void releaseResults(std::vector<double> &array)
{
    std::vector<double>().swap(array);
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
