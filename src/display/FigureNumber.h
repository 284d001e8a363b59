#pragma once

#include <string>

#include "compute/WideReal.h"

// The study's number texts. In legends, axes, the read-out and the table a
// number is the shortest decimal of at most three significant digits that
// gives the value back, else its three-digit rounding: 1.8E-8, 1.23E-11
// (the decade labels' form, 1E-8), and from 0.001 to below 1000 as a plain
// decimal: 0.912, 4, 457. Where a value is copied (CSV,
// the clipboard) it has 17 significant digits, which always give it back.
std::string figureNumber(double value, char separator);
std::string copiedNumber(double value);

// figureNumber of a measured value or error, beyond the Double range too:
// 1.97E434 (the scientific form with at most three digits).
std::string wideFigureNumber(WideReal value, char separator);
