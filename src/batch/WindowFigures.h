#pragma once

#include "batch/BatchOptions.h"

// --window-figures PREFIX: the study file's study computed as the error
// study window computes it when it opens the file, and its three figures
// written as the window's Save Image As (SVG) and Save Data As CSV write
// them at the plots' sizes of --figure-sizes: PREFIX-h.svg, PREFIX-h.csv,
// PREFIX-x.svg, PREFIX-x.csv, PREFIX-selectors.svg, PREFIX-selectors.csv.
// Each file replaces an old one only once written whole; a file that
// cannot be written raises what writing raises.
void writeWindowFigures(const BatchOptions &options);
