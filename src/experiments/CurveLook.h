#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// How a row of a table is drawn in the figures: its colour, its dash
// pattern. Plain numbers, so that the tables need no drawing library; the
// figures turn them into pens.

// A colour: red, green and blue from 0 to 255.
struct Rgb
{
    std::uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A dash pattern: the lengths of dash, gap, dash, gap... in units of the
// pen's width, up to the first 0; no lengths for a solid line.
struct Dash
{
    std::array<std::uint8_t, 6> lengths{};
    friend constexpr bool operator==(const Dash &, const Dash &) = default;
};

// The colours the rows take: a curve's colour tells its formula (or its
// selector) apart from the others, also in greyscale with the dashes.
constexpr Rgb kBlue{31, 119, 180}, kRed{214, 39, 40}, kGreen{44, 160, 44}, kOrange{255, 127, 14},
    kPurple{148, 103, 189}, kBrown{140, 86, 75}, kBlack{0, 0, 0}, kPink{227, 119, 194};

// The dash patterns the rows take: a curve's dash tells its precision.
constexpr Dash kSolid{}, kDashed{{6, 3}}, kDotted{{1, 2}}, kDashDotted{{6, 2, 1, 2}},
    kLongDashed{{12, 3}}, kDashDotDotted{{3, 2, 1, 2, 1, 2}};

// The colours of the precisions, for figures where the colour tells the
// precision (one formula in several precisions): each at least 3:1 against
// white.
constexpr Rgb kVermilion{213, 94, 0}, kSeaBlue{0, 114, 178}, kBluishGreen{0, 150, 100},
    kMagenta{170, 51, 136}, kUmber{130, 90, 0}, kViolet{100, 60, 200};

// The colours of typed stencils' curves, one for each stencil of a study.
constexpr Rgb kTypedStencilColours[] = {kVermilion, kSeaBlue, kBluishGreen,
                                        kMagenta,   kUmber,   kViolet};

// The contrast ratio of a colour against white (WCAG's: 1 for white, 21
// for black).
inline double contrastOnWhite(Rgb colour)
{
    const auto linear = [](std::uint8_t value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
    return 1.05 / (luminance + 0.05);
}

// A kept curve's colour: its own colour mixed with white as far as a
// contrast of 3:1 against white allows (a projector still shows it), or
// mixed with black up to 3:1 when the colour itself is paler.
inline Rgb keptColour(Rgb colour)
{
    constexpr double kLeastContrast = 3;
    const auto mix = [&](double toward, double share) {
        const auto one = [&](std::uint8_t value) {
            return std::uint8_t(std::lround(value + (toward - value) * share));
        };
        return Rgb{one(colour.red), one(colour.green), one(colour.blue)};
    };
    if (contrastOnWhite(colour) < kLeastContrast) {
        for (int step = 1; step <= 20; ++step)
            if (contrastOnWhite(mix(0, step / 20.0)) >= kLeastContrast)
                return mix(0, step / 20.0);
        return kBlack;
    }
    for (int step = 14; step > 0; --step)
        if (contrastOnWhite(mix(255, step / 20.0)) >= kLeastContrast)
            return mix(255, step / 20.0);
    return colour;
}
