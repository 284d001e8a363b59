#pragma once

#include <gtest/gtest.h>

#include "experiments/StepSelectors.h"

// The selector tests' cases: an experiment by its function's and formula's
// names, a selector by its name.

inline Experiment experimentOf(const char *function, const char *formula, int derivative = 1,
                               Precision precision = Precision::Binary64)
{
    Experiment e{*TestFunction::parse(function), formulaByName(formula, derivative), precision,
                 false};
    EXPECT_NE(e.formula, nullptr) << formula;
    return e;
}

inline const StepSelector &selector(const char *name)
{
    const StepSelector *s = stepSelectorByName(name);
    EXPECT_NE(s, nullptr) << name;
    return *s;
}
