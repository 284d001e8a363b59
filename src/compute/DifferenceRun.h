#pragma once

#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "compute/MainWindowSine.h"
#include "platform/FloatChecks.h"
#include "platform/MemoryRoom.h"

class TextReader;

// The arithmetic of the difference run, shared by the Start command and the
// benchmarks. Every intermediate value is extended; a value is rounded to
// Double (through storeDouble, which raises EOverflow beyond the Double
// range) exactly where the run stores or passes one.

// The allocator of the result arrays: blocks that read as zeros from the
// start (zeroedBlock). A large block is fresh from the system, so the zeros
// cost nothing when the array is sized: its pages are touched first by the
// workers that fill them, in parallel, and sizing an array of a billion
// bytes takes no longer than sizing a small one. The elements are then left
// as they are (zero) instead of being written again.
template <typename T> struct ZeroedAllocator
{
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U> ZeroedAllocator(const ZeroedAllocator<U> &) noexcept {}

    T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (void *block = zeroedBlock(count * sizeof(T)))
            return static_cast<T *>(block);
        throw std::bad_alloc();
    }
    void deallocate(T *block, std::size_t count) noexcept
    {
        releaseZeroedBlock(block, count * sizeof(T));
    }
    // Value initialisation would write the zeros again; the block has them.
    template <typename U> void construct(U *) noexcept {}
    template <typename U, typename... Args> void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const ZeroedAllocator<U> &) const noexcept
    {
        return true;
    }
};

// A result array of a run, indexed from 0.
using ResultArray = std::vector<double, ZeroedAllocator<double>>;

// The variables of a run: the parameters as Start stores them, the grid
// step, the values of the point being computed and the two result arrays.
// All zero (the arrays empty) to begin with.
struct RunVariables
{
    double X0 = 0;
    double X1 = 0;
    std::int32_t NGrid = 0;
    double H = 0;
    double Dx = 0;
    double X = 0;
    double D1 = 0;
    double D2 = 0;
    ResultArray Diff1;
    ResultArray Diff2;
};

// The texts of the four parameter fields.
struct ParameterTexts
{
    std::string BegX, EndX, GridN, Mesh;
};

// The fields' texts as the window starts.
inline ParameterTexts initialParameterTexts()
{
    return {"0.", "10.", "500", "0.001"};
}

// File > Open, for the window and the batch command alike: reads a parameter
// file's four values into x0, x1, nGrid and h (readParameters: each stored as
// soon as it is read, its errors raised) and gives them as the fields show
// them, the reals by FloatToStr with the separator, the count by IntToStr.
// "0 10 500 1E-3" gives "0", "10", "500", "0.001".
ParameterTexts readParameterTexts(TextReader &file, char separator, double &x0, double &x1,
                                  std::int32_t &nGrid, double &h);

// Converts the texts and stores X0, X1, NGrid and H in this order, each
// before the next text is read, so a text that is no number (EConvertError)
// or too large a value (EOverflow) leaves the earlier ones stored.
void convertParameters(RunVariables &run, const ParameterTexts &texts, char separator);

// The message of the first parameter check that fails, in the order X1 > X0,
// NGrid > 0, H > 0; nullptr when all pass. A NaN fails its check.
const char *parameterProblem(const RunVariables &run);

// Sizes both result arrays for the grid (see setResultLength) and sets the
// grid step Dx. The arrays' pages are taken only when the run writes them,
// so the memory for both is checked first: EOutOfMemory when the memory the
// process can still take (memoryRoom) does not hold both arrays and a
// working reserve; the arrays are unchanged then.
void prepareResults(RunVariables &run);

// Sets the length of a result array to nGrid + 1 elements, all zero.
// Raises ERangeError for nGrid of 268435455 or more (the array's byte count
// would no longer fit a 32-bit length) and EOutOfMemory when the memory is
// not there; the array is unchanged then.
void setResultLength(ResultArray &array, std::int32_t nGrid);

// Empties a result array and gives its memory back.
void releaseResults(ResultArray &array);

// Empties both result arrays.
void releaseResults(RunVariables &run);

// The grid step (x1 - x0) / nGrid: the difference and the quotient
// extended, rounded to Double once. gridStep(-4.63, 2.37, 172) gives
// 0.040697674418604654.
inline double gridStep(double x0, double x1, std::int32_t nGrid)
{
    return storeDouble((static_cast<long double>(x1) - x0) / nGrid);
}

// Grid point i: its offset from x0, i * dx rounded once, which the plot step
// places; and its X, i * dx + x0 rounded once, which the run computes at.
inline double gridOffset(std::int32_t i, double dx)
{
    return storeDouble(static_cast<long double>(i) * dx);
}
inline double gridPointX(double x0, double dx, std::int32_t i)
{
    return storeDouble(static_cast<long double>(i) * dx + x0);
}

// A grid point's values just after it was computed: X, F(X), D1, G1(X),
// Diff1, D2, G2(X), Diff2. What the listing, the CSV row and the value
// fields show of a point. G2(X) is -F(X) bit for bit.
struct PointValues
{
    double x, f, d1, g1, diff1, d2, g2, diff2;
};

// The three listing lines of a point, each followed by '\n', appended to
// `out`: "f' : D1  G1  Diff1", "f'': D2  G2  Diff2" and a single blank.
void appendListingLines(std::string &out, const PointValues &point, char separator);

// Grid point i of a run. `run` provides X0, Dx and H and receives X, D1, D2,
// Diff1[i] and Diff2[i], stored in this order, so an overflow leaves what
// was stored before it. F(X + H), F(X - H), F(X) and G1(X) are evaluated
// once each: the model functions are pure, so reusing a value gives the same
// bits as calling F(X+H), F(X-H), F(X), F(X+H), F(X-H), G1(X), G2(X) in turn.
// Gives the point's values.
template <typename Run> inline PointValues differencePoint(Run &run, std::int32_t i)
{
    run.X = gridPointX(run.X0, run.Dx, i);
    const double x = run.X;
    // The arguments are formed extended and rounded once; X + H or X - H
    // beyond the Double range is an overflow.
    const double plus = storeDouble(x + static_cast<long double>(run.H));
    const double minus = storeDouble(x - static_cast<long double>(run.H));
    // All model calls first, so that no extended value has to live across
    // a call (the x87 registers do not survive one).
    const double a = F(plus);
    const double b = F(minus);
    const double c = F(x);
    const double g1 = G1(x);
    const long double h = run.H;
    run.D1 = storeDouble((static_cast<long double>(a) - b) / (2 * h));
    const long double t = 2 * static_cast<long double>(c);
    const long double u = a - t;
    const long double s = b + u;
    // h * h is positive for every positive Double h in extended precision;
    // the quotient can still exceed the Double range for a tiny h next to 0
    // (at X = 2^-1000 with h = 1e-315, where X + h and X - h round on grids
    // of different spacing).
    run.D2 = storeDouble(s / (h * h));
    const double g2 = -c;
    run.Diff1[i] = storeDouble(std::fabs(run.D1 - static_cast<long double>(g1)));
    run.Diff2[i] = storeDouble(std::fabs(run.D2 - static_cast<long double>(g2)));
    return {x, c, run.D1, g1, run.Diff1[i], run.D2, g2, run.Diff2[i]};
}

// Walks grid points 0 to run.NGrid in increasing order; after each point
// show(i, point) is called with the point's values (a no-op when results
// are hidden).
template <typename Run, typename Show> inline void differenceLoop(Run &run, Show &&show)
{
    for (std::int32_t i = 0; i <= run.NGrid; ++i) {
        const PointValues point = differencePoint(run, i);
        show(i, point);
    }
}
