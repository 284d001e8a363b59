#pragma once

#include <span>
#include <string>
#include <string_view>

#include "experiments/CurveLook.h"
#include "experiments/EnumCount.h"
#include "experiments/Experiment.h"

// Automatic step sizes: algorithms from the literature that pick the mesh
// width h of a difference formula without knowing the derivative, each a row
// of the table stepSelectors(). A selector evaluates f only through the
// engine, in the experiment's precision (stencilValue in Experiment.h), and
// counts those evaluations; its decisions are taken in binary128 (the
// differences of stored values, exact where they cancel) and extended
// arithmetic (ratios, powers). The h it returns is a Double that the
// experiment stores in its precision like any other h.
//
// Which formulas each one serves (the others fail "not for this formula"):
//   fixed, model                 every formula
//   curtis-reid                  every stencil formula (not the complex step)
//   curtis-reid-modified         every stencil formula (not the complex step)
//   stepleman-winarsky, mathur   every stencil formula
//   dumontet-vignes              central (f')
//   gill-murray-saunders-wright  forward and backward (f')
//   more-wild                    forward, backward and central (f')
// Each algorithm's paper and the parameters taken are in StepSelectors.cpp.
//
// The error level of f: a selector that weighs round-off against
// truncation takes the error of a value of f either as the unit roundoff,
// eps |f| at the values it samples, or as the noise measured at x by
// estimateNoise (NoiseEstimate.h), an absolute level that replaces eps |f|.
// The measured-noise form of such a selector is a row of its own
// (noiseAwareSelectors(): "curtis-reid/noise"); its evaluations include the
// estimate's, and where the estimate fails it fails with the estimate's
// reason. more-wild always takes the measured noise.

enum class SelectorId {
    Fixed,
    Model,
    CurtisReid,
    CurtisReidModified,
    DumontetVignes,
    SteplemanWinarsky,
    GillMurraySaundersWright,
    Mathur,
    MoreWild
};

// True for every selector; a new one is refused by the compiler until it is
// named here, and so counted.
constexpr bool isSelectorId(SelectorId id)
{
    switch (id) {
    case SelectorId::Fixed:
    case SelectorId::Model:
    case SelectorId::CurtisReid:
    case SelectorId::CurtisReidModified:
    case SelectorId::DumontetVignes:
    case SelectorId::SteplemanWinarsky:
    case SelectorId::GillMurraySaundersWright:
    case SelectorId::Mathur:
    case SelectorId::MoreWild:
        return true;
    }
    return false;
}

constexpr std::size_t kSelectorCount = enumCount(isSelectorId);

// The error level of f a selector's row takes.
enum class ErrorLevel {
    // The rule weighs no error level of f (the fixed rule, the model's
    // optimum, Stepleman-Winarsky's monotonicity).
    None,
    // eps |f|, eps the precision's unit roundoff.
    UnitRoundoff,
    // The noise estimateNoise measures at x.
    MeasuredNoise
};

// True for every error level; a new one is refused by the compiler until it
// is named here.
constexpr bool isErrorLevel(ErrorLevel level)
{
    switch (level) {
    case ErrorLevel::None:
    case ErrorLevel::UnitRoundoff:
    case ErrorLevel::MeasuredNoise:
        return true;
    }
    return false;
}

// What a selector picked at one x.
struct StepChoice
{
    // The chosen h; 0 when failed.
    double h = 0;
    // Evaluations of f the choice took (the fixed rule and the model none).
    int evaluations = 0;
    bool failed = false;
    // Why it failed: "not for this formula", "no convergence", "out of
    // range", "f(x) = 0", "no truncation range", "f fails at a sample",
    // "no optimum", "no derivative estimate", and the noise estimate's
    // reasons (noiseVerdictText) for a selector that takes the measured
    // noise.
    std::string failure;
};

struct StepSelector
{
    SelectorId id;
    // The name the batch command uses: "curtis-reid"...
    std::string_view name;
    // For legends and tables: "Curtis-Reid".
    std::string_view caption;
    // The error level of f it takes.
    ErrorLevel level;
    StepChoice (*choose)(const Experiment &experiment, double x);
    // Its colour in the plot and the table; none is black or dark grey, the
    // colours of the measured best h.
    Rgb colour;
    // The publication the selector follows, for --list; empty for the
    // program's own rules.
    std::string_view paper;
    // What to expect of it where that is not plain from its paper, for the
    // selector list's tooltip; empty for most.
    std::string_view note = {};
};

// All selectors, in the order the batch command lists them.
std::span<const StepSelector> stepSelectors();

// The measured-noise forms of the selectors whose row takes the unit
// roundoff, one each in the order of stepSelectors(), with the same id and
// colour: name "curtis-reid/noise", caption "Curtis-Reid (noise)".
std::span<const StepSelector> noiseAwareSelectors();

// The measured-noise form of a selector that takes the unit roundoff;
// nullptr for the others.
const StepSelector *noiseFormOf(const StepSelector &selector);

// True for a row of noiseAwareSelectors().
bool isNoiseForm(const StepSelector &selector);

// The selector with this name, a row of either table; nullptr when there is
// none.
const StepSelector *stepSelectorByName(std::string_view name);
