#pragma once

#include <string>
#include <string_view>

#include "experiments/StepSelectors.h"

// The names the batch command offers, taken from the tables (functions(),
// formulas(), precisions(), stepSelectors()), for --help, --list and the
// messages of unknown names: a new row is offered everywhere at once.

// What the studies take when an option is not given.
constexpr std::string_view kDefaultFunction = "sin";
constexpr std::string_view kDefaultPrecision = "x87";
// "central" for f', "three-point" for f'', "central3" ... "central6" for
// f''' to f^(6).
std::string_view defaultFormula(int derivative);

// The names of a table as a list: "binary16, binary32, ...". With
// `markDefault` the default's name is followed by " (default)".
std::string functionNames(bool markDefault = false);
std::string formulaNames(int derivative, bool markDefault = false);
// Every derivative's formulas, each default marked: "for f' backward,
// central (default), ...; for f'' ...; ...; for f^(6) central6 (default)".
std::string derivativeFormulaNames();
std::string precisionNames(bool markDefault = false);
std::string selectorNames();

// `prefix`, then the words of `text` in lines of at most `width`
// characters, each line after the first indented as far as `prefix` is
// long; every line ends in a line feed. A word longer than a line stands on
// a line of its own. wrapped("  --a X  ", "one two") gives
// "  --a X  one two\n".
std::string wrapped(std::string_view prefix, std::string_view text, std::size_t width = 79);
