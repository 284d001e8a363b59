#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "experiments/Expected.h"
#include "experiments/StepSelectors.h"
#include "experiments/StudyChoice.h"

// A study file: everything that defines the error study's figures, saved
// as small, versioned, human-readable JSON (UTF-8) and read back exactly.
// Names are spelled as the batch command spells them; numbers are written
// with 17 significant digits, so a Double comes back bit for bit. A file
// only describes a study: its function text is parsed as an expression,
// never run as anything else.
//
//   {
//     "format": "slopewise-study",
//     "version": 1,
//     "caption": "What to look at ...",
//     "function": "exp(x)*x^2",
//     "derivatives": [1, 2],
//     "formulas1": ["central"],
//     "formulas2": ["three-point"],
//     "stencils": ["-2,-1,0,1,2"],     (only when there are some)
//     "precisions": ["x87", "binary64"],
//     "x": 0.5, "h": 0.001, "hFrom": 1e-16, "hTo": 1, "hPoints": 400,
//     "x0": 0, "x1": 10, "relative": false, "models": true,
//     "seed": 7,                 (only when not 0)
//     "selectors": ["fixed", "curtis-reid"],
//     "selectorIntervals": 200,
//     "judged": "",
//     "noiseSelectors": true,    (only when true)
//     "kept": [ { "function": ..., the choice's fields as above } ],
//     "presentationScale": 1
//   }

// The version this program writes and the newest it reads.
constexpr int kStudyFileVersion = 1;
// A larger file is refused before it is parsed.
constexpr std::size_t kStudyFileMaxBytes = std::size_t(1) << 20;
// The window's bounds, which a file keeps to: kept sets, Number of h, the
// points of one study (curves times Number of h), N along x for the
// selectors, and the presentation scale (1 is 100 %).
constexpr int kStudyMaxKept = 4;
constexpr int kStudyMaxHPoints = 100000;
constexpr std::int64_t kStudyMaxPoints = 1000000;
constexpr int kStudyMaxSelectorIntervals = 100000;
constexpr double kStudyMinScale = 0.5, kStudyMaxScale = 2;
// A caption is one paragraph: at most this many characters (Unicode code
// points).
constexpr int kStudyMaxCaption = 2000;

struct StudyFile
{
    // The function as typed, the derivatives, formulas (each kept in its
    // order), precisions, x, the h along x (alongH), the h range, [x0, x1],
    // relative error, models and the noise terms' seed. alongIntervals is
    // not saved: the window does not choose it.
    StudyChoice choice;
    // The ticked step selectors, in their order, and N along x for them.
    std::vector<SelectorId> selectors;
    int selectorIntervals = 200;
    // Each ticked selector judged also in its measured-noise form ("Also by
    // noise"). Written only when true.
    bool noiseSelectors = false;
    // The curve "Chosen h along x" judges, "central/binary64"; empty for the
    // first computed curve.
    std::string judged;
    // The kept sets' choices, oldest first.
    std::vector<StudyChoice> kept;
    double presentationScale = 1;
    // A paragraph that says what the study shows, UTF-8; empty for none.
    // Written only when not empty, so a file without one reads back to the
    // same text.
    std::string caption;

    bool operator==(const StudyFile &) const;
};

bool operator==(const StudyChoice &a, const StudyChoice &b);

// The curves a choice computes: its formulas of the ticked derivatives and
// its typed stencils for each ticked derivative, each in every precision.
std::int64_t studyCurveCount(const StudyChoice &choice);

// The formula of a typed stencil for derivative d: its offsets as typed
// ("-2,-1,0,1,2"), or a quotient as the formula rows write theirs
// ("(f(1) - f(-1)) / (2*h)"); or why there is none (parseStencilOffsets,
// stencilFormula, quotientFormula).
Expected<const Formula *, std::string> typedStencil(const std::string &typed, int d);

// The typed stencils of a choice for derivative d, in their order; or the
// first one's reason when one cannot give it, quoting it:
// "'0,1': 2 points cannot give f^(2): it needs 3".
Expected<std::vector<const Formula *>, std::string> typedStencils(const StudyChoice &choice, int d);

// The first reason a choice's typed stencils cannot give one of its ticked
// derivatives, or empty.
std::string typedStencilsFault(const StudyChoice &choice);

// The file's text, ending in a line feed.
std::string studyFileText(const StudyFile &study);

// The study a file's text holds, or why it holds none, naming the field:
//   "precisions"[2]: unknown precision "binary99"
//   "kept"[0]: missing field "x"
//   version 2 is newer than this program reads (1)
// Nothing is taken from a text with any problem.
Expected<StudyFile, std::string> readStudyFile(std::string_view text);

// The study in the file at `path`, or why there is none, the message
// starting with the quoted path: "'a.slopewise': version 2 is newer than
// this program reads (1)". A file larger than kStudyFileMaxBytes is refused
// before it is read.
Expected<StudyFile, std::string> loadStudyFile(const std::string &path);
