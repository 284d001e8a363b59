#pragma once

#include <array>
#include <string>
#include <string_view>

#include "experiments/Expected.h"

// The ready-made lessons: study files, each with a caption that says what
// to look at, shipped in a folder of their own. A lesson is known by its
// name, the file's name without ".slopewise"; names are only ever looked up
// in that folder, never taken as paths.
struct Lesson
{
    std::string_view name;  // "orders": the file orders.slopewise
    std::string_view title; // its item in the study window's Lessons menu
};

// Every lesson, in the order the menu lists them.
inline constexpr std::array<Lesson, 8> kLessons{{
    {"first-picture", "First Picture: Forward Difference of exp"},
    {"orders", "Orders: Slopes 1, 2, 4 and 6"},
    {"precisions", "Precisions: the Floor Falls with \u03b5"},
    {"complex-step", "Complex Step: No Round-off Floor"},
    {"second-derivative", "Second Derivative: Three-Point f\u2033"},
    {"along-x", "Along x: Where f\u2034 Vanishes"},
    {"noise", "Noise: the Best h Grows as \u221as"},
    {"step-selectors", "Step Selectors Judged Along x"},
}};

// The lessons' names, comma-separated: "first-picture, orders, ...".
std::string lessonNames();

// The folder the lessons are read from: <executable's folder>/../share/
// slopewise/lessons when it exists (the installed program), else the
// source tree's data/lessons (the build tree and its tests).
std::string lessonsFolder();

// The lesson named `name`, or why there is none, listing the known names:
//   unknown lesson "order"; the lessons are: first-picture, orders, ...
// A name with "/" or ".." is refused as a path, not looked up.
Expected<const Lesson *, std::string> lessonByName(std::string_view name);

// The lesson's file in lessonsFolder().
std::string lessonPath(const Lesson &lesson);
