#include "display/StudyFigures.h"

#include <algorithm>

#include "display/StudyJob.h"
#include "platform/Exceptions.h"

void addNoiseForms(std::vector<const StepSelector *> &selectors)
{
    const std::size_t ticked = selectors.size();
    for (std::size_t s = 0; s < ticked; ++s)
        if (const StepSelector *noise = noiseFormOf(*selectors[s]))
            selectors.push_back(noise);
}

ShownStudy computeShownStudy(const StudyFile &study, unsigned threads)
{
    const auto function = TestFunction::parse(study.choice.function);
    if (!function)
        throw Exception("'" + study.choice.function + "': " + function.error().message);
    StudyJob job;
    job.function = *function;
    job.choice = study.choice;
    const auto all = stepSelectors();
    for (const SelectorId id : study.selectors)
        for (const StepSelector &selector : all)
            if (selector.id == id)
                job.selectors.push_back(&selector);
    if (study.noiseSelectors)
        addNoiseForms(job.selectors);
    job.selectorIntervals = study.selectorIntervals;
    job.judged = study.judged;
    job.threads = threads;
    const std::atomic<bool> never{false};
    std::optional<StudyResult> result = runStudyJob(job, never);
    ShownStudy shown;
    shown.curves = std::move(*result->curves);
    shown.selectors = std::move(*result->selectors);
    for (const StudyChoice &choice : study.kept) {
        const auto keptFunction = TestFunction::parse(choice.function);
        if (!keptFunction)
            throw Exception("'" + choice.function + "': " + keptFunction.error().message);
        shown.kept.push_back({computeStudy(*keptFunction, choice, nullptr, threads)});
    }
    return shown;
}

double alongXLegendWidth(const Figure &x, QSizeF xSize, const Figure &selectors,
                         QSizeF selectorsSize)
{
    return std::max(figureLegendWidth(x, xSize), figureLegendWidth(selectors, selectorsSize));
}

StudyFigures studyFigures(const ShownStudy &shown, const StudyPlotSizes &sizes, double textScale,
                          char separator)
{
    StudyFigures figures{
        studyHFigure(shown.curves, shown.kept, shown.curves.choice.alongH, separator),
        studyXFigure(shown.curves, shown.kept, separator),
        selectorFigure(shown.selectors, separator)};
    for (Figure *figure : {&figures.h, &figures.x, &figures.selectors})
        figure->textScale = textScale;
    const double width =
        alongXLegendWidth(figures.x, QSizeF(sizes.x), figures.selectors, QSizeF(sizes.selectors));
    figures.x.legendWidth = width;
    figures.selectors.legendWidth = width;
    return figures;
}

std::string shellWord(const std::string &text)
{
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-_./:=,+@%").find(c) != std::string_view::npos;
    });
    if (plain)
        return text;
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + '\'';
}

namespace {
std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + 'x' + std::to_string(size.height());
}

// The file's JSON on one line: a line feed in it is never inside a string
// (JSON writes those as \n), so each one and the indent after it is layout.
std::string oneLine(const std::string &text)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ')
            ++i;
        if (i + 1 < text.size())
            line += ' ';
    }
    return line;
}
} // namespace

std::string studyCommand(StudyFile study, const StudyPlotSizes &sizes, char separator,
                         const std::string &prefix)
{
    study.caption.clear();
    return "slopewise-batch --study-text " + shellWord(oneLine(studyFileText(study))) +
           " --separator " + shellWord(std::string(1, separator)) + " --figure-sizes " +
           sizeText(sizes.h) + ',' + sizeText(sizes.x) + ',' + sizeText(sizes.selectors) +
           " --window-figures " + shellWord(prefix);
}
