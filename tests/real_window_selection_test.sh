#!/usr/bin/env bash
# The listing and the X primary selection in a real X session (Xvfb with
# openbox): after a run with results shown, a double click at the start of a
# point's blank third line leaves the primary selection as it was (a known
# text put there with xclip), as a memo of one block a line leaves it; a
# double click on a number puts that number there.
#
# Usage: real_window_selection_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

source "$(dirname "$0")/x_session.sh"
require_tools xclip

# The primary selection's text, or nothing when no client holds it.
primary()
{
    timeout 5 xclip -o -selection primary 2>/dev/null || true
}

# Whether the clipboard holds text now.
clipboard_holds_text()
{
    [ -n "$(timeout 10 xclip -o -selection clipboard 2>/dev/null)" ]
}

# Waits until the program has taken every event sent to it before: it owns
# the clipboard, and answers a request for it only after those events.
caught_up()
{
    timeout 60 xclip -o -selection clipboard >/dev/null 2>&1 ||
        fail "the program did not answer for the clipboard"
}

# Double clicks at a point of the screen, and waits until the program has
# taken the clicks.
double_click()
{
    pointer_to "$1" "$2"
    xdotool click --repeat 2 --delay 60 1
    caught_up
}

start_x 1024x768x24
start_program
MENU=$((H - 488))
memo_left=$((X + 10))
memo_top=$((Y + MENU + 249))
memo="241x208+$memo_left+$memo_top"

# 4 grid intervals, results shown: from BegX, Tab walks to GridN and on to
# "Hide results".
key Tab Tab
retype 4
key Tab Tab Tab Tab Tab space
key alt+s
listing_shown()
{
    shoot
    [ "$(count_dark "$memo")" -gt 0 ]
}
poll 60 listing_shown || fail "the listing shows nothing after the run"
# The run leaves the memo at its end: a click and Ctrl+Home show its start.
# Before, the memo's lines go to the clipboard, which the program then owns
# (caught_up).
pointer_to $((memo_left + 100)) $((memo_top + 100))
xdotool click 1
key ctrl+a ctrl+c
poll 60 clipboard_holds_text || fail "the memo's lines did not reach the clipboard"
key ctrl+Home
caught_up
shoot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/selection_listing.png"

# The rows of the memo that show text, in bands, one a line: a point's first
# two lines, then a gap where its blank third line is (right of the text
# cursor at the start).
convert "$work/shot.png" -crop "220x208+$((memo_left + 12))+$memo_top" +repage -colorspace gray -threshold 40% -negate \
    -scale "1x208!" -depth 8 txt:- | awk -F'[,:]' 'NR > 1 { print $2, ($0 ~ /gray\(0\)|#000000/) ? 0 : 1 }' \
    >"$work/rows.txt"
bands=$(awk '$2 == 1 && !inside { printf "%s ", $1; inside = 1 } $2 == 0 { inside = 0 }' "$work/rows.txt")
read -r -a band <<<"$bands"
echo "text bands start at rows: ${band[*]}"
[ "${#band[@]}" -ge 4 ] || fail "the listing shows no second point"
line_height=$((band[1] - band[0]))
[ $((band[2] - band[1])) -eq $((2 * line_height)) ] || fail "no blank line after the first point"
# The second point (the first one whose lines share a block): its first
# line and its blank third line.
number_y=$((memo_top + band[2] + line_height / 3))
blank_y=$((memo_top + band[3] + line_height + line_height / 3))
echo "line height $line_height; the second point's first line at y $number_y, its blank line at y $blank_y"

# At the start of the blank line: the known text stays in the selection.
printf 'known text' | xclip -selection primary -i
[ "$(primary)" = "known text" ] || fail "xclip did not take the primary selection"
double_click $((memo_left + 6)) "$blank_y"
[ -n "$shots" ] && { shoot; cp "$work/shot.png" "$shots/selection_blank.png"; }
got=$(primary)
echo "after a double click at the blank line's start the primary selection holds '$got'"
[ "$got" = "known text" ] || fail "a double click at a blank line put '$got' into the primary selection"

# Inside the first number of the point's first line ("f' : 0.28...", some
# 6 pixels a character): its digits after the point go to the selection.
double_click $((memo_left + 48)) "$number_y"
got=$(primary)
echo "after a double click on a number the primary selection holds '$got'"
[[ "$got" =~ ^[0-9]+$ ]] || fail "a double click on a number put '$got' into the primary selection"

# The number is on the line clicked: the memo's fourth line, copied.
key ctrl+a ctrl+c
caught_up
line=$(timeout 10 xclip -o -selection clipboard | sed -n 4p)
echo "the line clicked: '$line'"
[[ "$line" == *"$got"* ]] || fail "'$got' is not on the line clicked"

quit_program alt+F4
stop_x
echo "PASS"
