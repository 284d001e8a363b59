/*
 * Holds the study options as typed text and judges them in two stages. While the command line is
 * read, studyOptionValues tells how many values a name takes and takeStudyOption stores them,
 * refusing a malformed derivative or seed at once. When all are read, studyOptionsProblem looks
 * for combinations that do not go together. studySeed and studyDerivative turn the stored text
 * into numbers on demand.
 */
#include "batch/StudyOptions.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "experiments/Formula.h"

namespace {
// A seed's digits as a number, or nothing: "42" gives 42; "-1", "1e3", "x"
// and numbers beyond 32 bits give nothing.
std::optional<unsigned> seedOf(const std::string &text)
{
    // Ten digits are enough for 4294967295 and keep std::stoull from overflowing, as 9999999999
    // still fits its type. Leading zeros count: "0000000042" gives 42, one more zero gives
    // nothing.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long long value = std::stoull(text);
    // Catches the ten-digit numbers that are too large, from 4294967296 on.
    if (value > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    return static_cast<unsigned>(value);
}
} // namespace

unsigned studySeed(const StudyOptions &study)
{
    return study.seed ? seedOf(*study.seed).value_or(0) : 0;
}

bool StudyOptions::choosesExperiments() const
{
    // --list, --along-x, --h and --selectors are left out: they alone do not ask for --sweep-h or
    // --along-x in the last check of studyOptionsProblem, so --list can stand by itself.
    return function || derivative || formulas || precisions || seed || relative || summary ||
           noiseEstimate || !stencils.empty();
}

bool StudyOptions::given() const
{
    return choosesExperiments() || list || alongX || h || selectors;
}

int studyOptionValues(std::string_view name)
{
    if (name == "--relative" || name == "--summary" || name == "--list" ||
        name == "--noise-estimate")
        return 0;
    if (name == "--function" || name == "--derivative" || name == "--formula" ||
        name == "--precision" || name == "--h" || name == "--selectors" || name == "--stencil" ||
        name == "--seed")
        return 1;
    if (name == "--along-x")
        return 3;
    return -1;
}

std::string takeStudyOption(StudyOptions &study, std::string_view name,
                            std::vector<std::string> values)
{
    if (name == "--relative")
        study.relative = true;
    else if (name == "--summary")
        study.summary = true;
    else if (name == "--list")
        study.list = true;
    else if (name == "--noise-estimate")
        study.noiseEstimate = true;
    else if (name == "--along-x")
        study.alongX = std::move(values);
    else {
        // Needs at least one value, so the caller must pass as many as studyOptionValues says.
        std::string &value = values.front();
        if (value.empty())
            return "option '" + std::string(name) + "' needs a value";
        if (name == "--derivative" && !derivativeOrder(value))
            return "option '--derivative' needs 1 to " + std::to_string(kMaxDerivative) +
                   ", not '" + value + "'";
        // Stencils add up, so they return before the slot below, where a repeated option replaces
        // its earlier value.
        if (name == "--stencil") {
            study.stencils.push_back(std::move(value));
            return {};
        }
        if (name == "--seed" && !seedOf(value))
            return "option '--seed' needs a whole number from 0 to 4294967295, not '" + value + "'";
        // The last branch takes every remaining name as --h, so a new option with one value needs
        // a branch of its own here as well as a count in studyOptionValues.
        std::optional<std::string> &slot = name == "--function"     ? study.function
                                           : name == "--derivative" ? study.derivative
                                           : name == "--formula"    ? study.formulas
                                           : name == "--precision"  ? study.precisions
                                           : name == "--selectors"  ? study.selectors
                                           : name == "--seed"       ? study.seed
                                                                    : study.h;
        slot = std::move(value);
    }
    return {};
}

std::string studyOptionsProblem(const StudyOptions &study, bool sweepH,
                                const std::string &runOutputs, bool hRange)
{
    // The order of the checks decides which message appears when several apply.
    if (study.alongX && sweepH)
        return "option '--along-x' does not go with '--sweep-h'";
    if (study.alongX && !runOutputs.empty())
        return "option '" + runOutputs + "' does not go with '--along-x'";
    if (study.alongX && hRange)
        return "options '--h-from', '--h-to' and '--h-points' need '--sweep-h'";
    if (study.selectors && !study.alongX)
        return "option '--selectors' needs '--along-x'";
    if (study.selectors && study.h)
        return "option '--h' does not go with '--selectors'";
    // With the check before it, --along-x ends up with exactly one of --h and --selectors.
    if (study.alongX && !study.h && !study.selectors)
        return "option '--along-x' needs '--h'";
    if (study.h && !study.alongX)
        return "option '--h' needs '--along-x'";
    // Along x a summary exists only for step selectors, so --along-x with --h and --summary is
    // refused.
    if (study.alongX && study.summary && !study.selectors)
        return "option '--summary' needs '--sweep-h'";
    if (study.noiseEstimate && study.summary)
        return "option '--summary' does not go with '--noise-estimate'";
    if (study.noiseEstimate && study.selectors)
        return "option '--selectors' does not go with '--noise-estimate'";
    // Comes last, so that --h or --selectors without --along-x gets its more specific message
    // first.
    if (study.choosesExperiments() && !sweepH && !study.alongX)
        return "options of the experiments need '--sweep-h' or '--along-x'";
    return {};
}

std::optional<int> derivativeOrder(std::string_view text)
{
    // Compares whole texts instead of parsing, so "01", "+1" and "1 " give nothing.
    for (int d = 1; d <= kMaxDerivative; ++d)
        if (text == std::to_string(d))
            return d;
    return std::nullopt;
}

int studyDerivative(const StudyOptions &study)
{
    // Text that names no derivative would also give 1, but takeStudyOption refuses it before it is
    // stored.
    return study.derivative ? derivativeOrder(*study.derivative).value_or(1) : 1;
}
