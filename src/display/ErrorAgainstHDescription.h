#pragma once

#include <optional>
#include <string>

#include "compute/Sweep.h"

// What a screen reader hears about the picture of "Error against h": the
// texts the picture shows, put into a sentence (UTF-8). Numbers are
// written with the given decimal separator.

// The plot area's accessible name, with the title line's x:
// "Error against h at x = 1".
std::string errorAgainstHName(double x, char separator);

// The best h of each curve as its mark reads, the Mesh field's text while
// it holds a positive h, the one the dashed line marks (`meshText` empty
// otherwise), and the note on the points left out:
//   "|f'-g1|: best h ≈ 8.1E-006, error 1.7E-013; |f''-g2|: best h ≈
//    1.4E-004, error 8.8E-010; Mesh width 0.001; Points left out
//    (computation failed): 0 of 400"
// A curve whose every point failed has no mark: "|f'-g1|: no point".
std::string errorAgainstHDescription(const HSweep &sweep,
                                     const std::optional<std::string> &meshText, char separator);
