#include "batch/NoiseSweepBatch.h"

#include <thread>

#include "batch/BatchRun.h"
#include "batch/NumberColumns.h"
#include "batch/OptionNumbers.h"
#include "batch/StudyFileOptions.h"
#include "batch/StudyRun.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"

namespace {
constexpr char kOption[] = "--best-h-noise";

// The parts of "a:b:c" between the colons.
std::vector<std::string> colonParts(const std::string &text)
{
    std::vector<std::string> parts{{}};
    for (const char c : text) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string numberCell(double value)
{
    char text[32];
    return std::string(text, writeNumber(text, value));
}
} // namespace

NoiseLevels noiseLevelsOption(const std::string &range, const std::string &kind)
{
    NoiseLevels levels;
    const std::vector<std::string> parts = colonParts(range);
    if (parts.size() != 2 && parts.size() != 3)
        throw BadOption{std::string("option '") + kOption +
                        "' needs S_FROM:S_TO or S_FROM:S_TO:K, not '" + range + "'"};
    levels.from = optionNumber(kOption, parts[0], "S_FROM");
    levels.to = optionNumber(kOption, parts[1], "S_TO");
    if (!(levels.from > 0 && levels.to > levels.from))
        throw BadOption{std::string("option '") + kOption + "' needs 0 < S_FROM < S_TO, not '" +
                        range + "'"};
    if (parts.size() == 3) {
        levels.count = optionCount(kOption, parts[2], "K, the number of levels", "K");
        if (levels.count < 2 || levels.count > kMostNoiseLevels)
            throw BadOption{std::string("option '") + kOption + "' needs K from 2 to " +
                            std::to_string(kMostNoiseLevels) + ", not '" + parts[2] + "'"};
    }
    const auto named = noiseKindByName(kind);
    if (!named)
        throw BadOption{"option '--noise-kind' needs one of " + noiseKindNames() + ", not '" +
                        kind + "'"};
    levels.kind = *named;
    return levels;
}

std::string bestHNoiseProblem(const BatchOptions &options)
{
    const StudyOptions &s = options.study;
    if (!options.bestHNoise)
        return options.noiseKind ? "option '--noise-kind' needs '--best-h-noise'" : "";
    if (!options.sweepH)
        return std::string("option '") + kOption + "' needs '--sweep-h X'";
    const std::pair<const char *, bool> others[] = {
        {"--along-x", bool(s.alongX)},      {"--noise-estimate", s.noiseEstimate},
        {"--summary", s.summary},           {"--selectors", bool(s.selectors)},
        {"--stencil", !s.stencils.empty()}, {"--list", s.list},
        {"--mesh", bool(options.mesh)}};
    for (const auto &[name, given] : others)
        if (given)
            return std::string("option '") + name + "' does not go with '" + kOption + "'";
    return {};
}

int writeBestHNoise(const BatchOptions &options, OutputFile &out)
{
    const NoiseLevels levels =
        noiseLevelsOption(*options.bestHNoise, options.noiseKind.value_or("uniform"));
    const StudyChoice choice = studyOfOptions(options).choice;
    const auto function = TestFunction::parse(choice.function);
    if (!function)
        throw BadOption{"bad expression: " + function.error().message};
    const NoiseSweepStudy study = computeNoiseSweepStudy(
        *function, choice, levels, std::max(1u, std::thread::hardware_concurrency()));
    std::string text = "s";
    for (const std::string &column : study.chosen.columns)
        text += '\t' + column;
    text += '\n';
    const std::vector<double> values = noiseLevelValues(levels);
    for (std::size_t k = 0; k < values.size(); ++k) {
        text += numberCell(values[k]);
        for (const NoiseSweepCurve &curve : study.curves)
            text += '\t' + (curve.best[k].failed
                                ? std::string("fail")
                                : numberCell(static_cast<double>(curve.best[k].error)));
        text += '\n';
    }
    text += "slope";
    for (const NoiseSweepCurve &curve : study.curves)
        text += '\t' + (curve.slope ? numberCell(curve.slope->slope) : std::string("none"));
    out.write(text + '\n');
    out.flush();
    if (options.plot)
        writeStudyFigure(options, noiseSweepFigure(study, DecimalSeparator()));
    return kExitDone;
}
