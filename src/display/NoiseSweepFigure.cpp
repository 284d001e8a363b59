#include "display/NoiseSweepFigure.h"

#include <charconv>
#include <cmath>

#include "compute/Sweep.h"
#include "platform/NumberText.h"

namespace {
// The shortest decimal that reads back to the value: "1e-16".
std::string exactText(double value)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
} // namespace

std::vector<double> noiseLevelValues(const NoiseLevels &levels)
{
    return meshWidths(levels.from, levels.to, levels.count);
}

NoiseSweepStudy computeNoiseSweepStudy(const TestFunction &function, const StudyChoice &choice,
                                       const NoiseLevels &levels, unsigned threads,
                                       const std::atomic<bool> *cancel)
{
    NoiseSweepStudy study;
    study.choice = choice;
    study.levels = levels;
    study.caption = function.caption();
    study.chosen = studyExperiments(function, choice);
    study.curves = noiseSweep(study.chosen.experiments, choice.x,
                              meshWidths(choice.hFrom, choice.hTo, choice.hPoints),
                              noiseLevelValues(levels), levels.kind, threads, cancel);
    return study;
}

std::string noiseSlopeText(const NoiseSweepCurve &curve, char separator)
{
    std::string text = curve.slope
                           ? "best h ~ s^" + Format("%1.2f", {curve.slope->slope}, separator)
                           : std::string("no slope");
    if (curve.expected)
        text += ", expected " + Format("%1.2f", {*curve.expected}, separator);
    return text;
}

Figure noiseSweepFigure(const NoiseSweepStudy &study, char separator)
{
    const StudyChoice &choice = study.choice;
    Figure figure;
    figure.title = study.caption + ", best h against " +
                   std::string(noiseKindName(study.levels.kind)) +
                   " noise s at x = " + FloatToStr(choice.x, separator);
    figure.xTitle = "s";
    figure.yTitle = "best h";
    figure.logX = true;
    figure.separator = separator;
    for (std::size_t c = 0; c < study.curves.size(); ++c) {
        const std::string &column = study.chosen.columns[c];
        FigureCurve curve{column + ": " + noiseSlopeText(study.curves[c], separator),
                          study.curves[c].best, study.chosen.styles[c]};
        curve.column = column;
        figure.curves.push_back(std::move(curve));
    }
    figure.emptyFrom = std::log10(study.levels.from);
    figure.emptyTo = std::log10(study.levels.to);
    figure.emptyText = study.chosen.experiments.empty()
                           ? "nothing to draw: no formula or no precision ticked"
                           : "nothing to draw: no best h at any s";
    figure.dataNotes = {"slopewise " SLOPEWISE_VERSION,
                        "function: " + study.caption + " + " +
                            std::string(noiseKindName(study.levels.kind)) + " noise s, seed " +
                            std::to_string(choice.seed),
                        std::string("error: ") + (choice.relative ? "relative" : "absolute"),
                        "x: " + exactText(choice.x),
                        "h: " + std::to_string(choice.hPoints) + " points from " +
                            exactText(choice.hFrom) + " to " + exactText(choice.hTo),
                        "s: " + std::to_string(study.levels.count) + " levels from " +
                            exactText(study.levels.from) + " to " + exactText(study.levels.to)};
    for (std::size_t c = 0; c < study.curves.size(); ++c)
        figure.dataNotes.push_back(study.chosen.columns[c] + ": " +
                                   noiseSlopeText(study.curves[c], '.'));
    return figure;
}
