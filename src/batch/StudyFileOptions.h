#pragma once

#include <string>

#include "batch/BatchOptions.h"
#include "experiments/StudyFile.h"

// The batch command's study files: --study FILE computes the study a file
// holds, --save-study FILE writes the study the options describe.
//
// --study FILE sets, where it stands, the function, the derivative (the
// lowest the file ticks), the formulas of that derivative, its typed
// stencils (as --stencil), the
// precisions and relative errors, and the sweep over h: x (--sweep-h), h
// from, h to and Number of h, and the file's h as --mesh (the figure's
// dashed line). An option given after it overrides the file's value, one
// given before it is overridden. With --along-x the sweep's values are not
// taken, and the file's h is --h unless --h or --selectors is given.

// Takes the file where --study stands: the values it sets are forgotten
// (options before it lose), relative errors are the file's.
void takeStudyFile(BatchOptions &options, StudyFile study);

// Once every option is read, the file's values where no later option gave
// one; the problem (a file that chooses no formula of the derivative, or no
// precision), or empty.
std::string fillFromStudyFile(BatchOptions &options);

// The study the options describe, as the window would hold it: their
// function, derivative, formulas and precisions, relative errors, x and
// the range over h, [x0, x1] and N of --along-x, the h of --h or --mesh,
// the selectors of --selectors (every one when not given); the window's
// start for the rest. Raises BadOption for a bad value or a study no file
// could hold ("option '--save-study': ...").
StudyFile studyOfOptions(const BatchOptions &options);

// Writes studyOfOptions to --save-study's file; raises what writing raises.
void saveStudyFile(const BatchOptions &options);
