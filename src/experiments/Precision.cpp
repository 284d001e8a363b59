/*
 * Holds one constant table row per floating-point format and looks rows up by enum value or by
 * name.
 */
#include "experiments/Precision.h"

#include <iterator>

namespace {
constexpr PrecisionInfo kPrecisions[] = {
    {Precision::Binary16, "binary16", 11, 0x1p-11, "binary16 (half)", kSolid, kVermilion, 17},
    {Precision::Binary32, "binary32", 24, 0x1p-24, "binary32 (float)", kDashed, kSeaBlue, 17},
    {Precision::Binary64, "binary64", 53, 0x1p-53, "binary64 (Double)", kDotted, kBluishGreen, 17},
    {Precision::X87, "x87", 53, 0x1p-53, "x87 (Double, 80-bit temporaries)", kDashDotted, kMagenta,
     17},
    {Precision::Extended, "extended", 64, 0x1p-64, "extended (80-bit)", kLongDashed, kUmber, 21},
    {Precision::Binary128, "binary128", 113, 0x1p-113, "binary128 (quad)", kDashDotDotted, kViolet,
     36},
};
// The array takes its length from its rows, so a forgotten row shows up here as a differing count.
static_assert(std::size(kPrecisions) == kPrecisionCount, "a row for every precision");
// precisionInfo indexes the table by enum value, so rows in another order would hand out the wrong
// format's figures.
static_assert(rowsInEnumOrder(kPrecisions), "the rows in the order of the enum");
} // namespace

std::span<const PrecisionInfo> precisions()
{
    return kPrecisions;
}

const PrecisionInfo &precisionInfo(Precision precision)
{
    return kPrecisions[static_cast<std::size_t>(precision)];
}

std::optional<Precision> precisionByName(std::string_view name)
{
    // Names match exactly, case included.
    for (const PrecisionInfo &row : kPrecisions)
        if (row.name == name)
            return row.id;
    return std::nullopt;
}
