#!/usr/bin/env bash
# Runs the built program in a real X session (Xvfb with the openbox window
# manager) and opens "Error study" as a person would: a double click on a
# plot pane before any run (at x0 from BegX), the pane's context menu by the
# right button, the menu key and Shift+F10 after a run. Esc closes the
# window; a click in its h plot writes an h of two digits into the Mesh
# field, read back through the clipboard. Then, by the keyboard, the study
# switches to exp x with forward and central in binary32 and binary64,
# keeps, changes x and saves the h plot as PNG and SVG; Ctrl++ enlarges
# the window's texts and Study > Export Figure... writes a handout's PDF.
#
# Usage: real_window_sweep_test.sh PROGRAM [SCREENSHOT_DIR]
# With a screenshot folder, the window is saved there as study-open.png,
# study-exp.png, study-forward.png (sin, forward, binary64),
# study-precisions.png (central in four precisions), study-selectors.png
# (the step selectors along x for central in binary64) with its third plot
# as study-selectors.svg.
set -euo pipefail

source "$(dirname "$0")/x_session.sh"
require_tools xclip

# A click (button 1 or 3, or a double click "2x") at a place of the main
# window's client area under the menu bar.
click_client()
{
    pointer_to $((MX + $2)) $((MY + MENU + $3))
    if [ "$1" = 2x ]; then
        xdotool click --repeat 2 --delay 80 1
    else
        xdotool click "$1"
    fi
}

# The window "Error study"; sets VIEW and its geometry in VX, VY, VW, VH.
find_view()
{
    VIEW=$(find_window "Error study") || fail "$1 did not open the window Error study"
    geometry "$VIEW"
    VX=$X VY=$Y VW=$W VH=$H
    echo "$1 opened Error study (${W}x${H})"
}

# Esc cancels a study still computing (slow under the sanitizers) and closes
# the window once nothing computes: Esc again while the window stays.
close_view()
{
    local attempt
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        box_gone "Error study" && break
        xdotool windowactivate --sync "$VIEW" 2>/dev/null || true
        key Escape
        poll 6 box_gone "Error study" && break
    done
    wait_gone "Error study" || fail "Esc did not close Error study"
    echo "Esc closed Error study"
}

# The clipboard's text, when it holds one.
clipboard_text()
{
    local text
    text=$(timeout 10 xclip -o -selection clipboard 2>/dev/null) && [ -n "$text" ] && echo "$text"
}

# The Mesh field's text, copied to the clipboard with the keyboard (the
# clipboard is emptied first, so that the copy is what shows there).
mesh_text()
{
    xclip -selection clipboard -i </dev/null
    xdotool windowactivate --sync "$win"
    click_client 1 186 121
    key ctrl+a ctrl+c
    poll_output 60 clipboard_text || fail "the Mesh field's text did not reach the clipboard"
}

# Whether a new grab of the view equals the last one (the view is drawn).
view_settled()
{
    import -window "$VIEW" "$work/view-new.png" 2>/dev/null || return 1
    [ "$(compare -metric AE "$work/view.png" "$work/view-new.png" null: 2>&1)" = 0 ] && return 0
    mv "$work/view-new.png" "$work/view.png"
    return 1
}

# Saves the view, once two grabs in a row agree, into the screenshot folder.
keep_shot()
{
    [ -n "$shots" ] || return 0
    poll 30 import -window "$VIEW" "$work/view.png" 2>/dev/null || fail "no grab of the view"
    poll 60 view_settled || true
    cp "$work/view.png" "$shots/$1.png"
}

# Toggles the check box of row $2 (from 0) of the check list with access
# key $1.
toggle_row()
{
    key "alt+$1"
    key Home
    local i
    for ((i = 0; i < $2; i++)); do key Down; done
    key space
}

start_x 1600x1200x24
start_program
MX=$X MY=$Y
MENU=$((H - 488))

# Before any run a double click on a pane opens the view at x0 from BegX.
for x in 1 0; do
    xdotool windowactivate --sync "$win"
    click_client 1 186 24
    retype "$x"
    click_client 2x $((328 + 160)) $((8 + 90))
    find_view "a double click on the first pane at BegX = $x"
    [ "$x" = 1 ] && keep_shot study-open
    close_view
done

# A run with the default parameters, then the pane's context menu: its last
# item (access key h) opens the view at the grid point under the pointer.
xdotool windowactivate --sync "$win"
key alt+s
wait_for_colour "319x183+$((MX + 329))+$((MY + MENU + 9))" '#FF0000' || fail "no red trace after Start"
click_client 3 $((328 + 160)) $((248 + 90))
wait_for_menu
key h
find_view "the second pane's context menu"
close_view
xdotool windowactivate --sync "$win"
pointer_to $((MX + 328 + 160)) $((MY + MENU + 8 + 90))
key Menu
wait_for_menu
key h
find_view "the menu key over the first pane"
close_view
xdotool windowactivate --sync "$win"
pointer_to $((MX + 328 + 200)) $((MY + MENU + 248 + 90))
key shift+F10
wait_for_menu
key h
find_view "Shift+F10 over the second pane"

# A click in the h plot (the top eighth of the window, as the h plot now
# shares the height with two more plots) writes an h of two digits into
# Mesh; the view stays.
before=$(mesh_text)
[ "$before" = 0.001 ] || fail "Mesh read back as '$before', not 0.001"
xdotool windowactivate --sync "$VIEW"
pointer_to $((VX + VW / 2)) $((VY + VH / 8))
xdotool click 1
after=$(mesh_text)
echo "Mesh before the click: $before, after: $after"
[ "$after" != "$before" ] || fail "a click in the h plot left Mesh at '$after'"
[[ "$after" =~ ^[0-9](\.[0-9])?E-[0-9]+$|^0\.0*[1-9][0-9]?$ ]] ||
    fail "Mesh '$after' is no h of two digits"
visible_windows "Error study" >/dev/null || fail "the view closed on a click"

# exp x; forward and central (rows 0 and 2 of the formulas, central is on);
# no f'' (alt+s); binary32 and binary64 on, x87 off (precision rows 1, 2, 3).
xdotool windowactivate --sync "$VIEW"
key alt+f
retype exp
key Return
toggle_row o 0
key alt+s
toggle_row p 1
toggle_row p 2
toggle_row p 3
key alt+k
key alt+x
retype 2
key Return
keep_shot study-exp
geometry "$VIEW"
view_drawn()
{
    shoot
    [ "$(count_dark "${W}x${H}+$X+$Y")" -gt 1000 ]
}
poll 60 view_drawn || fail "the study window looks empty"

# Saves the h plot (the context menu's Save Image As...) as PNG and SVG.
out="$work/out"
mkdir -p "$out"
# A file is complete once it reads as a whole picture.
png_written()
{
    [ "$(identify -format '%m' "$1" 2>/dev/null)" = PNG ]
}
svg_written()
{
    grep -q '</svg>' "$1" 2>/dev/null
}
for name in study.png study.svg; do
    pointer_to $((VX + VW / 2)) $((VY + VH / 8))
    xdotool click 3
    wait_for_menu
    key s
    answer_file_dialog "Save Image As" "$out/$name"
    poll 60 "${name##*.}_written" "$out/$name" || fail "Save Image As wrote no $name"
    echo "saved $name ($(stat -c %s "$out/$name") bytes)"
done
grep -q '<svg' "$out/study.svg" || fail "study.svg is no SVG"
grep -q 'exp' "$out/study.svg" || fail "study.svg names no exp"

# Ctrl++ (View > Zoom In) from the focused plot redraws the window larger;
# Ctrl+0 (Actual Size) brings it back. Study > Export Figure... (Alt+U, E)
# writes the handout, its first size, as a PDF.
view_changed()
{
    import -window "$VIEW" "$work/view-zoom.png" 2>/dev/null || return 1
    [ "$(compare -metric AE "$work/view.png" "$work/view-zoom.png" null: 2>&1)" != 0 ]
}
xdotool windowactivate --sync "$VIEW"
poll 30 import -window "$VIEW" "$work/view.png" 2>/dev/null || fail "no grab of the view"
key ctrl+plus
poll 30 view_changed || fail "Ctrl++ left the window as it was"
echo "Ctrl++ enlarged the window's texts"
key ctrl+0
key alt+u
wait_for_menu
key e
figure=$(find_window "Export Figure") || fail "Export Figure... showed no dialog"
poll 30 is_active "$figure" || fail "the Export Figure dialog did not take the keyboard"
key Return
answer_file_dialog "Export Figure As" "$out/handout.pdf"
pdf_written()
{
    tail -c 16 "$1" 2>/dev/null | grep -q '%%EOF'
}
poll 60 pdf_written "$out/handout.pdf" || fail "Export Figure wrote no handout.pdf"
if command -v pdfinfo >/dev/null; then
    pdfinfo "$out/handout.pdf" | grep -q '^Page size: *454 x 283 pts' ||
        fail "handout.pdf is no page of 16 x 10 cm: $(pdfinfo "$out/handout.pdf" | grep 'Page size')"
fi
echo "exported handout.pdf ($(stat -c %s "$out/handout.pdf") bytes)"
if [ -n "$shots" ]; then
    cp "$out/study.svg" "$shots/study.svg"
    # The classic picture: sin, forward in binary64 at x = 1; then central
    # in binary16, binary32, binary64 and binary128.
    key alt+c
    key alt+f
    retype sin
    key Return
    toggle_row o 2
    toggle_row p 1
    key alt+x
    retype 1
    key Return
    keep_shot study-forward
    toggle_row o 0
    toggle_row o 2
    toggle_row p 0
    toggle_row p 1
    toggle_row p 5
    keep_shot study-precisions
    # Step selectors judged along x for the central difference in binary64
    # over [0.1, 6.2].
    toggle_row p 0
    toggle_row p 1
    toggle_row p 5
    key alt+0
    retype 0.1
    key Return
    key alt+1
    retype 6.2
    key Return
    keep_shot study-selectors
    # The third plot's context menu saves it as SVG too.
    pointer_to $((VX + VW / 2)) $((VY + VH * 55 / 100))
    xdotool click 3
    wait_for_menu
    key s
    answer_file_dialog "Save Image As" "$out/selectors.svg"
    poll 60 svg_written "$out/selectors.svg" || fail "Save Image As wrote no selectors.svg"
    grep -q 'Curtis-Reid' "$out/selectors.svg" || fail "the selectors' SVG names no Curtis-Reid"
    cp "$out/selectors.svg" "$shots/study-selectors.svg"
fi
close_view
quit_program alt+F4
stop_x
echo "PASS"
