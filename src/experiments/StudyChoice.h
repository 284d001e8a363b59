#pragma once

#include <string>
#include <vector>

#include "experiments/Formula.h"
#include "experiments/Precision.h"

// What the study computes. Each chosen formula whose derivative is chosen,
// in the order of `formulas`, is computed in each chosen precision.
struct StudyChoice
{
    std::string function = "sin";
    bool firstDerivative = true;
    bool secondDerivative = true;
    std::vector<FormulaId> formulas = {FormulaId::Central, FormulaId::ThreePoint2};
    std::vector<Precision> precisions = {Precision::X87};
    double x = 0;
    double hFrom = 1E-16, hTo = 1;
    int hPoints = 400;
    double x0 = 0, x1 = 10;
    int alongIntervals = 1000;
    double alongH = 1E-3;
    bool relative = false;
    bool models = true;
    // The realisation of the function's noise terms (TestFunction::withSeed):
    // every experiment of the study draws it.
    unsigned seed = 0;
};
