#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Why a point of a study failed: a small closed set, each with the text a
// read-out, a table and the batch's standard error show. A new reason is
// refused by the compiler until failureReasonText names it.
enum class FailureReason : std::uint8_t {
    // x itself is beyond the precision's range (stored as infinity).
    XBeyondRange,
    // A literal of the expression is beyond the precision's range.
    NumberBeyondRange,
    // A part of f has no complex form, for the complex step.
    NoComplexForm,
    // f is not defined at x (ln x at x <= 0, sqrt of a negative number,
    // 0/0) or at a stencil point.
    OutsideDomain,
    // The exact derivative does not exist at x (abs at 0, a pole).
    NoDerivative,
    // The exact derivative is not finite, or too large to be computed.
    NoExactReference,
    // h rounds to 0 in the precision (binary16 below its least subnormal).
    StepIsZero,
    // Every stencil point x + kh rounds to x: the difference sees one value.
    StepVanishes,
    // A stencil point x + kh is beyond the precision's range.
    PointBeyondRange,
    // f is infinite at a stencil point (a pole, a zero divisor).
    FNotFinite,
    // f is finite but beyond the precision's range at a stencil point, or
    // overflows on the way.
    FOverflows,
    // The quotient D is beyond the precision's (or the Double) range.
    DOverflows,
    // The relative error divides by g = 0.
    ZeroDerivative,
    // The error is beyond the Double range.
    ErrorOverflows,
    // A step selector found no h (its own reason, "no convergence", is
    // told where its figures are).
    NoStepChosen,
};

// The text of a reason: "f overflows", "x + h rounds to x"...
constexpr std::string_view failureReasonText(FailureReason reason)
{
    switch (reason) {
    case FailureReason::XBeyondRange:
        return "x beyond the precision's range";
    case FailureReason::NumberBeyondRange:
        return "a number beyond the precision's range";
    case FailureReason::NoComplexForm:
        return "no complex form";
    case FailureReason::OutsideDomain:
        return "argument outside the domain";
    case FailureReason::NoDerivative:
        return "no derivative";
    case FailureReason::NoExactReference:
        return "no finite exact derivative";
    case FailureReason::StepIsZero:
        return "h rounds to 0";
    case FailureReason::StepVanishes:
        return "x + h rounds to x";
    case FailureReason::PointBeyondRange:
        return "x + kh beyond the precision's range";
    case FailureReason::FNotFinite:
        return "f not finite";
    case FailureReason::FOverflows:
        return "f overflows";
    case FailureReason::DOverflows:
        return "D overflows";
    case FailureReason::ZeroDerivative:
        return "relative error with g = 0";
    case FailureReason::ErrorOverflows:
        return "error overflows";
    case FailureReason::NoStepChosen:
        return "no h chosen";
    }
    return {};
}

// The number of reasons: the values 0, 1, 2... that failureReasonText
// names.
constexpr std::size_t kFailureReasonCount = [] {
    std::size_t count = 0;
    while (!failureReasonText(static_cast<FailureReason>(count)).empty())
        ++count;
    return count;
}();

// The failures of a curve, counted by reason.
struct FailureTally
{
    std::array<int, kFailureReasonCount> counts{};
    int failures = 0;

    void add(FailureReason reason)
    {
        ++counts[static_cast<std::size_t>(reason)];
        ++failures;
    }
    // The reason counted most often, the first in the enum's order among
    // equals; meaningful when failures > 0.
    FailureReason mostCommon() const
    {
        std::size_t most = 0;
        for (std::size_t k = 1; k < counts.size(); ++k)
            if (counts[k] > counts[most])
                most = k;
        return static_cast<FailureReason>(most);
    }
};
