#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "display/StudyFigure.h"
#include "experiments/OrderSweep.h"
#include "experiments/StudyChoice.h"

// The teaching picture "best error against points": for the study's
// function at its x over its h range, the best error of the central
// stencils of 3, 5, ..., 15 points for f^(d), one line per chosen precision
// (the precision's colour and dash), each point marked: more points help
// until the round-off wins. The window's dialog and the batch command's
// --order-sweep draw the same figure from here.

struct OrderSweepStudy
{
    StudyChoice choice;
    int derivative = 1;
    std::string caption; // the function's
    std::vector<OrderSweepStencil> stencils;
    std::vector<OrderSweepCurve> curves;
};

// The sweep of the choice's function (its seed drawn) for f^(derivative)
// in the choice's precisions on up to `threads` threads; incomplete when
// `cancel` became true. The reason when the derivative is not 1 to 6.
Expected<OrderSweepStudy, std::string>
computeOrderSweepStudy(const TestFunction &function, const StudyChoice &choice, int derivative,
                       unsigned threads = 1, const std::atomic<bool> *cancel = nullptr);

// A stencil's slope in a curve, with the order it should reach:
// "slope 4.01, order 4", "no slope, order 4".
std::string orderSlopeText(const OrderSweepStudy &study, std::size_t curve, std::size_t stencil,
                           char separator);

Figure orderSweepFigure(const OrderSweepStudy &study, char separator);
