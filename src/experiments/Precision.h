#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "experiments/CurveLook.h"
#include "experiments/EnumCount.h"

// The floating-point formats an experiment computes in. x and h are rounded
// to the format when stored, the stencil points x + k*h are formed and
// stored in it, each function value is stored correctly rounded (its exact
// value rounded to the format once; a function with noise terms is computed
// in its arithmetic: Arithmetic.h), and the difference quotient is computed
// with each operation rounded to it. A literal of the
// expression beyond the format's range (as the format's operations read it)
// fails every point.
//
// - Binary16: IEEE half precision, every operation rounded to it.
// - Binary32: IEEE single precision (float), every operation rounded.
// - Binary64: IEEE double precision, every operation rounded to Double, as
//   numpy and most languages compute.
// - X87: Double stores with 80-bit extended intermediates: the main window's
//   arithmetic. Stored values (x, h, stencil points, function values, the
//   result) are Doubles; the quotient's operations are extended.
// - Extended: the 80-bit x87 format throughout (64-bit significand).
// - Binary128: IEEE quadruple precision (GCC's __float128, libquadmath).
enum class Precision { Binary16, Binary32, Binary64, X87, Extended, Binary128 };

// True for every precision; a new one is refused by the compiler until it
// is named here, and so counted.
constexpr bool isPrecision(Precision precision)
{
    switch (precision) {
    case Precision::Binary16:
    case Precision::Binary32:
    case Precision::Binary64:
    case Precision::X87:
    case Precision::Extended:
    case Precision::Binary128:
        return true;
    }
    return false;
}

constexpr std::size_t kPrecisionCount = enumCount(isPrecision);

// One row of the table of precisions.
struct PrecisionInfo
{
    Precision id;
    // The name the batch command and the files use: "binary16", "x87"...
    std::string_view name;
    // Significand bits p of the stored values (53 for X87, whose stores are
    // Doubles).
    int significandBits;
    // The unit roundoff eps = 2^-p, as a Double (2^-113 for Binary128).
    double eps;
    // A short caption for legends: "binary64 (Double)", "x87 (80-bit temporaries)"...
    std::string_view caption;
    // The dash of its curves in the error study's figures.
    Dash dash;
    // Their colour where the colour tells the precision.
    Rgb colour;
    // The significant digits of its D and errors in data and read-outs:
    // enough to read the value back (17 for the formats whose values are
    // Doubles, 21 for extended, 36 for binary128).
    int valueDigits;
};

// All precisions, in the order of the enum.
std::span<const PrecisionInfo> precisions();

// The row of one precision.
const PrecisionInfo &precisionInfo(Precision precision);

// The precision with this name ("binary32"); empty for an unknown name.
std::optional<Precision> precisionByName(std::string_view name);
