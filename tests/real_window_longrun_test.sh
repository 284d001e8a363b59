#!/usr/bin/env bash
# Long runs in a real X session (Xvfb with openbox): during a hidden run of
# N = 20,000,000 the progress bar in the status bar advances, Esc ends the
# run with "Calculations cancelled" in the status line, a default Start
# afterwards draws the usual plot, and Alt+F4 during a run ends the program
# with exit code 0.
#
# The status line is read from the screen: the text "Calculations cancelled"
# starts with the same word as "Calculations are in progress" and is shorter
# than it, which is shorter than "Now you could change the parameters".
#
# Usage: real_window_longrun_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

source "$(dirname "$0")/x_session.sh"

# The width of the dark text in the rectangle (0 when there is none).
text_width()
{
    convert "$work/shot.png" -crop "$1" +repage -colorspace gray -threshold 50% -negate -trim \
        +repage -format '%w' info: 2>/dev/null || echo 0
}

# How many pixels differ between two screenshots inside the rectangle.
changed_pixels()
{
    convert "$1" -crop "$3" +repage "$work/a.png"
    convert "$2" -crop "$3" +repage "$work/b.png"
    compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}

# Whether a new screenshot shows the progress bar (SHOWN: how many of its
# pixels differ from the idle window).
bar_shown()
{
    shoot
    shown=$(changed_pixels "$work/idle.png" "$work/shot.png" "$progress")
    [ "$shown" -gt 100 ]
}

# Whether a new screenshot shows the progress bar advanced since first.png
# (ADVANCED: by how many pixels).
bar_advanced()
{
    shoot
    advanced=$(changed_pixels "$work/first.png" "$work/shot.png" "$progress")
    [ "$advanced" -gt 0 ]
}

# Whether a new screenshot shows a status text shorter than the running
# one (CANCELLED_WIDTH: its width) and no progress bar.
run_ended()
{
    shoot
    cancelled_width=$(text_width "$status_text")
    [ "$cancelled_width" -gt 0 ] && [ "$cancelled_width" -lt "$running_width" ] &&
        [ "$(changed_pixels "$work/idle.png" "$work/shot.png" "$progress")" -eq 0 ]
}

# Whether a new screenshot shows the status line's text (IDLE_WIDTH: its
# width).
status_drawn()
{
    shoot
    idle_width=$(text_width "$status_text")
    [ "$idle_width" -gt 0 ]
}

start_x 1024x768x24
start_program
MENU=$((H - 488))
status_text="400x17+$((X + 4))+$((Y + H - 18))"
status_word="60x17+$((X + 4))+$((Y + H - 18))"
progress="180x19+$((X + W - 200))+$((Y + H - 19))"
pane1="319x183+$((X + 329))+$((Y + MENU + 9))"

poll 60 status_drawn || fail "the status line shows no text"
cp "$work/shot.png" "$work/idle.png"

# A hidden run of 20,000,000 points: GridN is the third field.
key Tab Tab
retype 20000000
key alt+s
# The bar appears once the run has lasted a moment, and advances.
shown=0
advanced=0
poll 60 bar_shown || true
cp "$work/shot.png" "$work/first.png"
running_width=$(text_width "$status_text")
poll 60 bar_advanced || true
cp "$work/shot.png" "$work/second.png"
[ -n "$shots" ] && cp "$work/second.png" "$shots/longrun_progress.png"
echo "status text widths: idle $idle_width, running $running_width;" \
    "progress bar: $shown pixels shown, then $advanced pixels advanced"
[ "$running_width" -gt 0 ] && [ "$running_width" -lt "$idle_width" ] ||
    fail "the status line does not read 'Calculations are in progress' during the run"
[ "$shown" -gt 100 ] || fail "no progress bar in the status bar during the run"
[ "$advanced" -gt 0 ] || fail "the progress bar did not advance"

# Esc cancels.
key Escape
cancelled_width=0
poll 60 run_ended || true
[ -n "$shots" ] && cp "$work/shot.png" "$shots/longrun_cancelled.png"
word=$(changed_pixels "$work/second.png" "$work/shot.png" "$status_word")
hidden=$(changed_pixels "$work/idle.png" "$work/shot.png" "$progress")
echo "after Esc: status text width $cancelled_width, first word changed in $word pixels," \
    "progress area differs from idle in $hidden pixels"
[ "$cancelled_width" -gt 0 ] && [ "$cancelled_width" -lt "$running_width" ] &&
    [ "$word" -eq 0 ] || fail "Esc did not end the run with 'Calculations cancelled'"
[ "$hidden" -eq 0 ] || fail "the progress bar stayed after the run"
[ "$(count_colour "$pane1" '#FF0000')" -eq 0 ] || fail "a cancelled run drew a plot"

# A default Start draws the usual plot.
retype 500
key alt+s
wait_for_colour "$pane1" '#FF0000' || fail "no red trace after a cancelled run"
red=$(count_colour "$pane1" '#FF0000')
echo "default run after the cancel: $red red pixels in pane 1"
[ "$red" -ge 200 ] || fail "the red trace is too short ($red pixels)"

# Alt+F4 during a run ends the program with exit code 0: once the run shows
# its progress bar.
retype 20000000
key alt+s
poll 60 bar_shown || fail "no progress bar in the status bar during the second run"
quit_program alt+F4
stop_x
echo "PASS"
