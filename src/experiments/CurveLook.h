#pragma once

#include <array>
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
