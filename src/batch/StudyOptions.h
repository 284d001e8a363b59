#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The options of the batch command's studies: which experiments a sweep
// over h (--sweep-h) or along x (--along-x) computes, and what it writes.
// The names are checked when the study runs, so that an unknown name and a
// bad expression get their own messages.
struct StudyOptions
{
    std::optional<std::string> function;   // --function NAME|EXPR
    std::optional<std::string> derivative; // --derivative 1..6
    std::optional<std::string> formulas;   // --formula LIST
    std::optional<std::string> precisions; // --precision LIST
    std::optional<std::string> seed;       // --seed N: the function's noise
    bool relative = false;                 // --relative
    bool summary = false;                  // --summary
    bool list = false;                     // --list
    bool noiseEstimate = false;            // --noise-estimate
    // --along-x X0 X1 N and its --h H, as typed.
    std::optional<std::vector<std::string>> alongX;
    std::optional<std::string> h;
    // --selectors LIST: the step selectors judged along x (SelectorBatch.h).
    std::optional<std::string> selectors;
    // --stencil LIST, repeatable: typed stencils' offsets (Stencil.h), as
    // typed; their curves follow the formulas'.
    std::vector<std::string> stencils;

    // Whether any option of the studies is given (--list included).
    bool given() const;
    // Whether an option that chooses or shapes the experiments is given:
    // with one of them, --sweep-h writes the studies' columns.
    bool choosesExperiments() const;
};

// How many values a study option takes: 0 for a flag, 1 or 3; -1 for a
// name that is no study option.
int studyOptionValues(std::string_view name);

// Stores a study option's values (as many as studyOptionValues says);
// an error text, or empty.
std::string takeStudyOption(StudyOptions &study, std::string_view name,
                            std::vector<std::string> values);

// The derivative --derivative names: "1" to "6" (kMaxDerivative); none
// for any other text.
std::optional<int> derivativeOrder(std::string_view text);

// The --derivative's order: 1 without one, which must be a good one.
int studyDerivative(const StudyOptions &study);

// The --seed's number: 0 without one; a whole number 0 to 4294967295.
unsigned studySeed(const StudyOptions &study);

// What does not go together, once all options are read: the first problem,
// or empty. `sweepH`: --sweep-h is given; `runOutputs`: the first of the
// run's output options given (or empty).
std::string studyOptionsProblem(const StudyOptions &study, bool sweepH,
                                const std::string &runOutputs, bool hRange);
