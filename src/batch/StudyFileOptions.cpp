/*
 * Carries a study between a file and the batch options, in both directions. On the way in,
 * takeStudyFile clears the options that the file supersedes and keeps the study in
 * options.studyFile; options read later set them again, and fillFromStudyFile then turns the
 * file's values into option text wherever a gap remains. On the way out, studyOfOptions builds a
 * study from the options and saveStudyFile writes its text.
 */
#include "batch/StudyFileOptions.h"

#include <utility>

#include "batch/NumberColumns.h"
#include "batch/OptionNumbers.h"
#include "batch/SelectorBatch.h"
#include "batch/StudyRun.h"
#include "display/MeshText.h"
#include "platform/DecimalSeparator.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"

namespace {
// The value as an option's text that reads back to the same Double.
std::string numberText(double value)
{
    // writeNumber returns the length it wrote, which bounds the string, so the buffer needs no
    // terminating zero.
    char text[32];
    return std::string(text, writeNumber(text, value));
}

// The names of a list, comma-separated: "central,forward".
template <typename Items, typename Name> std::string joined(const Items &items, Name name)
{
    std::string list;
    for (const auto &item : items) {
        if (!list.empty())
            list += ',';
        list += name(item);
    }
    return list;
}
} // namespace

void takeStudyFile(BatchOptions &options, StudyFile study)
{
    StudyOptions &s = options.study;
    // An empty option afterwards means "not given since the file", which is what fillFromStudyFile
    // tests. --along-x, --selectors and --summary are not cleared, so they count on either side of
    // --study.
    s.function.reset();
    s.derivative.reset();
    s.formulas.reset();
    s.precisions.reset();
    s.seed.reset();
    s.h.reset();
    // The file's typed stencils; a --stencil after it adds one.
    s.stencils = study.choice.stencils;
    s.relative = study.choice.relative;
    options.sweepH.reset();
    options.hFrom.reset();
    options.hTo.reset();
    options.hPoints.reset();
    options.mesh.reset();
    // The move comes last because the stencils and the relative flag are read from the study
    // above.
    options.studyFile = std::move(study);
}

std::string fillFromStudyFile(BatchOptions &options)
{
    // studyFile is dereferenced unchecked, so takeStudyFile must have run before.
    const StudyChoice &c = options.studyFile->choice;
    StudyOptions &s = options.study;
    if (!s.function)
        s.function = c.function;
    // A seed of 0 needs no option, since studySeed gives 0 without one.
    if (!s.seed && c.seed != 0)
        s.seed = std::to_string(c.seed);
    if (!s.derivative) {
        if (c.derivatives.empty())
            return "option '--study': the study ticks no derivative";
        s.derivative = std::to_string(c.derivatives.orders().front());
    }
    // The derivative must be settled before the formulas are filtered by it: if the file ticks 1
    // and 2 and --derivative 2 follows it, only the file's formulas of the second derivative are
    // kept.
    const int derivative = studyDerivative(s);
    if (!s.formulas) {
        std::vector<FormulaId> ids;
        for (const FormulaId id : c.formulas)
            if (formulas()[std::size_t(id)].derivative == derivative)
                ids.push_back(id);
        if (ids.empty())
            return std::string("option '--study': the study chooses no formula for ") +
                   std::string(derivativeNames(derivative).plain);
        s.formulas =
            joined(ids, [](FormulaId id) { return std::string(formulas()[std::size_t(id)].name); });
    }
    if (!s.precisions) {
        if (c.precisions.empty())
            return "option '--study': the study chooses no precision";
        s.precisions =
            joined(c.precisions, [](Precision p) { return std::string(precisionInfo(p).name); });
    }
    // Returning here leaves sweepH empty, as studyOptionsProblem refuses it beside --along-x. For
    // the same reason --h is not filled in beside --selectors.
    if (s.alongX) {
        if (!s.h && !s.selectors)
            s.h = numberText(c.alongH);
        return {};
    }
    if (!options.sweepH)
        options.sweepH = numberText(c.x);
    if (!options.hFrom)
        options.hFrom = numberText(c.hFrom);
    if (!options.hTo)
        options.hTo = numberText(c.hTo);
    if (!options.hPoints)
        options.hPoints = c.hPoints;
    if (!options.mesh)
        options.mesh = numberText(c.alongH);
    return {};
}

StudyFile studyOfOptions(const BatchOptions &options)
{
    const StudyOptions &s = options.study;
    const ChosenNames names = chosenNames(s);
    StudyFile study;
    StudyChoice &c = study.choice;
    c.function = s.function.value_or(c.function);
    c.derivatives = {names.derivative};
    c.stencils = s.stencils;
    // Drops whatever a new choice starts with, so that the study holds the options' formulas
    // alone.
    c.formulas.clear();
    for (const Formula *formula : names.formulas)
        c.formulas.push_back(formula->id);
    c.precisions = names.precisions;
    c.relative = s.relative;
    c.seed = studySeed(s);
    if (options.sweepH)
        c.x = optionNumber("--sweep-h", *options.sweepH);
    if (options.hFrom)
        c.hFrom = optionNumber("--h-from", *options.hFrom);
    if (options.hTo)
        c.hTo = optionNumber("--h-to", *options.hTo);
    c.hPoints = options.hPoints.value_or(c.hPoints);
    if (s.alongX) {
        const AlongX grid = alongXOptions(s);
        c.x0 = grid.x0;
        c.x1 = grid.x1;
        study.selectorIntervals = grid.n;
        // grid.h comes from --h alone; without it the choice keeps its starting width, or takes
        // the one of --mesh below.
        if (s.h)
            c.alongH = grid.h;
    }
    if (!s.h && options.mesh)
        c.alongH = meshLineWidth(*options.mesh, DecimalSeparator()).value_or(c.alongH);
    if (s.selectors) {
        const auto chosen = parseSelectorList(*s.selectors);
        if (!chosen)
            throw BadOption{chosen.error()};
        for (const StepSelector *row : *chosen)
            study.selectors.push_back(row->id);
    } else {
        for (const StepSelector &row : stepSelectors())
            study.selectors.push_back(row.id);
    }
    // The study's text is read back before anything is written; only the error matters, the study
    // read is dropped.
    if (const auto read = readStudyFile(studyFileText(study)); !read)
        throw BadOption{"option '--save-study': no study file holds this study: " + read.error()};
    return study;
}

void saveStudyFile(const BatchOptions &options)
{
    // The study is built before the file is replaced, so a BadOption leaves an existing file as it
    // was.
    checkWrite(replaceFileContents(*options.saveStudy, studyFileText(studyOfOptions(options))),
               *options.saveStudy);
}
