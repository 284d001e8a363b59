#pragma once

#include <optional>
#include <string>

// The texts the study shares with the main window's Mesh field, and the
// decade labels of the figures' log axes.

// The h of the Mesh line for the Mesh field's text: its value, converted as
// the fields are, where that is a positive number; empty (no line) for any
// other text.
std::optional<double> meshLineWidth(const std::string &meshText, char separator);

// A decade's label: decadeText(-16) gives "1E-16", decadeText(0) "1E0".
std::string decadeText(int exponent);

// The text a click puts into the Mesh field: h rounded to two significant
// digits through its decimal text, then written as the fields write a
// number. meshTextFor(6.0827e-6, '.') gives "6.1E-6".
std::string meshTextFor(double h, char separator);
