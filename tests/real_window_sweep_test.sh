#!/usr/bin/env bash
# Runs the built program in a real X session (Xvfb with the openbox window
# manager) and opens "Error against h" as a person would: a double click on
# a plot pane before any run (at x0 from BegX), the pane's context menu by
# the right button, the menu key and Shift+F10 after a run. Esc closes the
# window; a click in its plot area writes an h into the Mesh field, read
# back through the clipboard. A second pass at device pixel ratio 2 checks
# the window's size and a click there.
#
# Usage: real_window_sweep_test.sh PROGRAM [SCREENSHOT_DIR]
# With a screenshot folder, the window at x = 1 and x = 0 is saved there as
# errorh-x1.png and errorh-x0.png.
set -euo pipefail

source "$(dirname "$0")/x_session.sh"
require_tools xclip

# A click (button 1 or 3, or a double click "2x") at a place of the main
# window's client area under the menu bar.
click_client()
{
    xdotool mousemove --sync $((MX + $2)) $((MY + MENU + $3))
    sleep 0.2
    if [ "$1" = 2x ]; then
        xdotool click --repeat 2 --delay 80 1
    else
        xdotool click "$1"
    fi
    sleep 0.3
}

# The window "Error against h", checked for its size; sets VIEW and its
# geometry in VX, VY.
find_view()
{
    VIEW=$(find_window "Error against h") || fail "$1 did not open the window Error against h"
    geometry "$VIEW"
    VX=$X
    VY=$Y
    [ "${W}x${H}" = 820x560 ] || fail "Error against h is ${W}x${H}, not 820x560"
    echo "$1 opened Error against h (${W}x${H})"
}

# Closes the view with Esc.
close_view()
{
    xdotool windowactivate --sync "$VIEW"
    key Escape
    wait_gone "Error against h" || fail "Esc did not close Error against h"
    echo "Esc closed Error against h"
}

# The Mesh field's text, copied to the clipboard with the keyboard.
mesh_text()
{
    xdotool windowactivate --sync "$win"
    click_client 1 186 121
    key ctrl+a ctrl+c
    timeout 5 xclip -o -selection clipboard
}

start_x 1024x768x24
start_program
# The main window's client area, kept while other windows are measured.
MX=$X MY=$Y
MENU=$((H - 488))

# Before any run a double click on a pane opens the view at x0 from BegX.
# The focus starts in BegX.
for x in 1 0; do
    xdotool windowactivate --sync "$win"
    click_client 1 186 24
    retype "$x"
    click_client 2x $((328 + 160)) $((8 + 90))
    find_view "a double click on the first pane at BegX = $x"
    sleep 0.3
    [ -n "$shots" ] && import -window "$VIEW" "$shots/errorh-x$x.png"
    shoot
    # Red and blue curves inside the view.
    view_area="732x444+$((VX + 62))+$((VY + 54))"
    [ "$x" = 1 ] && { [ "$(count_colour "$view_area" '#0000E6')" -gt 100 ] || fail "no blue curve at x = 1"; }
    [ "$(count_colour "$view_area" '#DC0000')" -gt 100 ] || fail "no red curve at x = $x"
    close_view
done

# A run with the default parameters, then the pane's context menu: its one
# item opens the view at the grid point under the pointer.
xdotool windowactivate --sync "$win"
key alt+s
wait_for_colour "319x183+$((MX + 329))+$((MY + MENU + 9))" '#FF0000' || fail "no red trace after Start"
# The item follows Copy Image, Save Image As... and a separator; its access
# key is h.
click_client 3 $((328 + 160)) $((248 + 90))
key h
find_view "the second pane's context menu"
close_view

# The menu key and Shift+F10 open the same menu while the pointer is over a
# pane, though the focus is in a field.
xdotool windowactivate --sync "$win"
xdotool mousemove --sync $((MX + 328 + 160)) $((MY + MENU + 8 + 90))
key Menu
key h
find_view "the menu key over the first pane"
close_view
xdotool windowactivate --sync "$win"
xdotool mousemove --sync $((MX + 328 + 200)) $((MY + MENU + 248 + 90))
key shift+F10
key h
find_view "Shift+F10 over the second pane"

# A click in the plot area, at h = 10^(-16 + 16 * 503 / 732) = 9.9E-6,
# writes that h into the Mesh field; the view stays open.
before=$(mesh_text)
[ "$before" = 0.001 ] || fail "Mesh read back as '$before', not 0.001"
xdotool windowactivate --sync "$VIEW"
xdotool mousemove --sync $((VX + 62 + 503)) $((VY + 300))
sleep 0.2
xdotool click 1
sleep 0.3
after=$(mesh_text)
echo "Mesh before the click: $before, after: $after"
[ "$after" = 9.9E-6 ] || fail "a click at h = 9.9E-6 left Mesh at '$after'"
xdotool search --onlyvisible --name '^Error against h$' >/dev/null || fail "the view closed on a click"
close_view

# A double click after the run opens it again.
click_client 2x $((328 + 100)) $((8 + 90))
find_view "a double click on the first pane after the run"
close_view

# At device pixel ratio 2 the window is twice as large in device pixels and
# a click still names the h under it.
quit_program alt+F4
stop_x
start_x 2048x1400x24
export QT_SCALE_FACTOR=2
start_program
MX=$X MY=$Y
[ "$W" -eq 1340 ] || fail "main window width $W at ratio 2, not 1340"
MENU=$((H - 976))
xdotool mousemove --sync $((MX + 2 * (328 + 160))) $((MY + MENU + 2 * (8 + 90)))
sleep 0.2
xdotool click --repeat 2 --delay 80 1
VIEW=$(find_window "Error against h") || fail "a double click at ratio 2 did not open the view"
geometry "$VIEW"
[ "${W}x${H}" = 1640x1120 ] || fail "Error against h is ${W}x${H} at ratio 2, not 1640x1120"
xdotool mousemove --sync $((X + 2 * (62 + 503))) $((Y + 600))
sleep 0.2
xdotool click 1
sleep 0.3
xdotool windowactivate --sync "$win"
xdotool mousemove --sync $((MX + 2 * 186)) $((MY + MENU + 2 * 121))
xdotool click 1
sleep 0.2
key ctrl+a ctrl+c
after=$(timeout 5 xclip -o -selection clipboard)
[ "$after" = 9.9E-6 ] || fail "a click at h = 9.9E-6 at ratio 2 left Mesh at '$after'"
echo "ratio 2: Error against h is ${W}x${H}; a click set Mesh to $after"
quit_program alt+F4
stop_x
echo "PASS"
