#!/usr/bin/env bash
# Runs the built program with a study file on its command line in a real X
# session (Xvfb with openbox), as a double click on the file starts it: the
# main window shows and "Error study" opens on the file's study. A file that
# holds no study shows the error box naming it, and the main window stays.
# "slopewise --lesson NAME" opens a lesson the same way; an unknown name or
# a path shows the error box.
#
# Usage: real_window_study_file_test.sh PROGRAM
set -euo pipefail

source "$(dirname "$0")/x_session.sh"

real_program=$program
# start_program runs $program: a launcher that adds the file's name.
with_file()
{
    program="$work/with-$1"
    printf '#!/bin/sh\nexec "%s" "%s"\n' "$real_program" "$work/$1" >"$program"
    chmod +x "$program"
}

cat >"$work/good.slopewise" <<'STUDY'
{"format": "slopewise-study", "version": 1, "function": "exp(x)",
 "derivatives": [1], "formulas1": ["forward"], "formulas2": [],
 "precisions": ["binary64"], "x": 1, "h": 0.001, "hFrom": 1e-12, "hTo": 1,
 "hPoints": 50, "x0": 0, "x1": 2, "relative": false, "models": true,
 "selectors": ["fixed"], "selectorIntervals": 20, "judged": "", "kept": [],
 "presentationScale": 1}
STUDY
printf '{"format": "slopewise-study", "version": 2}\n' >"$work/newer.slopewise"
# start_program runs $program: a launcher that asks for a lesson.
with_lesson()
{
    program="$work/lesson-${1//\//_}"
    printf '#!/bin/sh\nexec "%s" --lesson "%s"\n' "$real_program" "$1" >"$program"
    chmod +x "$program"
}

start_x 1024x768x24

# Starts $program, which opens Error study on a study ($1 names it).
expect_study()
{
    start_program
    find_window "Error study" >/dev/null || fail "$1 did not open Error study"
    echo "slopewise $1 opened Error study"
    # The box would show right after the study window: none within 3 s.
    poll 3 find_box_now Slopewise >/dev/null && fail "an error box showed for $1"
    quit_program alt+f x
}

# Starts $program, which shows the error box ($1 names what it was given);
# OK closes it and the main window stays.
expect_error_box()
{
    start_program
    box=$(find_box Slopewise) || fail "no error box for $1"
    echo "slopewise $1 showed the error box"
    xdotool windowactivate --sync "$box"
    key Return
    wait_gone Slopewise || fail "the error box did not close"
    visible_windows Slopewise >/dev/null || fail "the main window did not stay"
    quit_program alt+f x
}

with_file good.slopewise
expect_study good.slopewise

with_file newer.slopewise
expect_error_box newer.slopewise

with_lesson orders
expect_study "--lesson orders"

for name in order ../lessons/orders; do
    with_lesson "$name"
    expect_error_box "--lesson $name"
done
stop_x
echo "PASS"
