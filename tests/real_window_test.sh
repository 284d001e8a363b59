#!/usr/bin/env bash
# Runs the built program in a real X session (Xvfb with the openbox window
# manager) and drives it by keyboard as a person would: new parameters typed
# into the fields, "Hide results" unticked, Alt+S for Start, the About box
# opened and closed with Esc, Alt+F4 and File > Exit to quit. Screenshots
# are checked for the window's size, the red and blue traces inside their
# panes, the listing, and that closing the About box left the plots alone.
# Then, as a new user would: a 40960-character first field saved over a
# hard-linked file of another owner (the file keeps its names, owner and
# mode), a file too large for a Double opened (an error box), Open cancelled
# (the ownerless "File not found" box), both boxes wide enough for their
# captions, and Alt+F4 on the main window while that box is open. Closing
# the main window by its close box while the About box is open ends the
# program too, and nothing is left under the home's .config folder.
# A second pass at device pixel ratio 2 checks that the panes draw on
# bitmaps of their size in device pixels.
#
# Usage: real_window_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

source "$(dirname "$0")/x_session.sh"

# A box's caption needs this many pixels at the least: the window manager's
# bold title font, its icon and its three buttons.
MIN_BOX_WIDTH=180

# ---- First pass: device pixel ratio 1.
start_x 1024x768x24
start_program
[ "$W" -eq 670 ] || fail "window width $W, not 670"
MENU=$((H - 488))
[ "$MENU" -ge 15 ] && [ "$MENU" -le 40 ] || fail "window height $H leaves no 670 x 488 client area"

# The focus starts in BegX; Tab walks EndX, GridN, Mesh, the memo, the two
# value fields and reaches "Hide results".
retype 0
key Tab
retype 6.28
key Tab
retype 300
key Tab
retype 0.01
key Tab Tab Tab Tab space
key alt+s

pane1="319x183+$((X + 329))+$((Y + MENU + 9))"
pane2="319x183+$((X + 329))+$((Y + MENU + 249))"
memo="237x204+$((X + 12))+$((Y + MENU + 251))"
wait_for_colour "$pane1" '#FF0000' || fail "no red trace in the first pane"
wait_for_colour "$pane2" '#0000FF' || fail "no blue trace in the second pane"
red=$(count_colour "$pane1" '#FF0000')
blue=$(count_colour "$pane2" '#0000FF')
listing=$(count_dark "$memo")
echo "red pixels in pane 1: $red, blue pixels in pane 2: $blue, dark pixels in the listing: $listing"
[ "$red" -ge 200 ] || fail "the red trace is too short ($red pixels)"
[ "$blue" -ge 200 ] || fail "the blue trace is too short ($blue pixels)"
[ "$(count_colour "$pane1" '#0000FF')" -eq 0 ] || fail "blue in the first pane"
[ "$(count_colour "$pane2" '#FF0000')" -eq 0 ] || fail "red in the second pane"
[ "$listing" -ge 500 ] || fail "the listing is empty although results are shown"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/run.png"

# Help > About... by its access keys, closed with Esc: the plots stay.
key alt+h a
about=$(find_window "About Slopewise") || fail "the About box did not appear"
geometry "$about"
[ "${W}x${H}" = 344x336 ] || fail "About box of ${W}x${H}, not 344x336"
# Centred on the 1024 x 768 screen; the title bar shifts the client down.
[ $((X + 172 - 512)) -ge -4 ] && [ $((X + 172 - 512)) -le 4 ] &&
    [ $((Y + 168 - 384)) -ge 0 ] && [ $((Y + 168 - 384)) -le 20 ] ||
    fail "About box at $X,$Y is not centred on the screen"
shoot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/about.png"
key Escape
wait_gone "About Slopewise" || fail "Esc did not close the About box"
# The panes the box covered are drawn again once it has gone.
plots_as_before()
{
    shoot
    [ "$(count_colour "$pane1" '#FF0000')" -eq "$red" ] &&
        [ "$(count_colour "$pane2" '#0000FF')" -eq "$blue" ]
}
poll 60 plots_as_before || true
[ "$(count_colour "$pane1" '#FF0000')" -eq "$red" ] || fail "the first plot changed after the About box"
[ "$(count_colour "$pane2" '#0000FF')" -eq "$blue" ] || fail "the second plot changed after the About box"
echo "About box: 344x336 at $X,$Y, closed by Esc, plots unchanged"

# File > Save over a file with a second name and, where the test may set
# them, another owner and group: it keeps both names, its owner and its
# mode. The first field holds 40960 characters, beyond a line edit's usual
# 32767: a typed text doubled twelve times by the field's copy and paste.
saved="$work/saved.dat"
printf 'old contents\r\n' >"$saved"
ln "$saved" "$work/second.dat"
chmod 0646 "$saved"
owner="$(id -u):$(id -g)"
if [ "$(id -u)" -eq 0 ]; then
    chown 4242:4242 "$saved"
    owner=4242:4242
fi
for i in $(seq 4096); do printf 1234567890; done >"$work/expected.dat"
printf ' 6.28  300  0.01\r\n' >>"$work/expected.dat"
geometry "$win"
pointer_to "$((X + 187))" "$((Y + MENU + 24))"
xdotool click 1
retype 1234567890
for i in $(seq 12); do
    key ctrl+a ctrl+c End ctrl+v
done
key alt+f s
answer_file_dialog 'Save As' "$saved"
cmp -s "$saved" "$work/expected.dat" ||
    fail "the saved file holds $(stat -c %s "$saved") bytes, not the 40978 of the fields"
cmp -s "$work/second.dat" "$work/expected.dat" || fail "the file's second name lost the new contents"
[ "$(stat -c '%h %u:%g %a' "$saved")" = "2 $owner 646" ] ||
    fail "the saved file has links, owner and mode $(stat -c '%h %u:%g %a' "$saved"), not 2 $owner 646"
echo "Save: 40978 bytes over a file with two names, owner $owner and mode 646 kept"

# File > Open of a value too large for a Double: the error box, wide
# enough for its caption, and Enter closes it.
printf '0 10 500 1E4940\r\n' >"$work/large.dat"
key alt+f o
answer_file_dialog Open "$work/large.dat"
box=$(find_box Slopewise) || fail "no error box for 1E4940"
geometry "$box"
[ "$W" -ge "$MIN_BOX_WIDTH" ] || fail "the error box is $W pixels wide, too narrow for its caption"
shoot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/error-box.png"
echo "1E4940: error box ${W}x${H}"
key Return
wait_gone Slopewise || fail "the error box did not close"

# File > Open cancelled: the ownerless "File not found" box, wide enough for
# its caption; Alt+F4 on the main window still ends the program.
key alt+f o
dialog=$(find_window Open) || fail "the Open dialog did not appear"
poll 30 is_active "$dialog" || fail "the Open dialog did not take the keyboard"
key Escape
box=$(find_box 'File not found') || fail "no \"File not found\" box after a cancelled Open"
geometry "$box"
[ "$W" -ge "$MIN_BOX_WIDTH" ] || fail "the \"File not found\" box is $W pixels wide, too narrow for its caption"
shoot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/file-not-found.png"
echo "\"File not found\" box: ${W}x${H}"
quit_program alt+F4

# The main window's close box clicked while the modal About box is open.
start_program
key alt+h a
find_window "About Slopewise" >/dev/null || fail "the About box did not appear"
read -r _ _ top _ < <(xprop -id "$win" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
xdotool mousemove "$((X + W - top / 2))" "$((Y - top / 2))" click 1
expect_exit "the close box while the About box is open"

# Both file dialogs were used: Qt's file dialog left no settings behind.
[ -z "$(find "$HOME/.config" -mindepth 1 2>/dev/null)" ] ||
    fail "the program wrote under HOME/.config: $(find "$HOME/.config" -mindepth 1)"
echo "nothing under HOME/.config"
stop_x

# ---- Second pass: device pixel ratio 2. Every place and size doubles in
# device pixels; the panes' frames stay one device pixel wide, because each
# pane draws on a bitmap of its size in device pixels.
start_x 2048x1400x24
export QT_SCALE_FACTOR=2
start_program
[ "$W" -eq 1340 ] || fail "window width $W at ratio 2, not 1340"
MENU=$((H - 976))
[ "$MENU" -ge 30 ] && [ "$MENU" -le 80 ] || fail "window height $H at ratio 2 leaves no client area"
key alt+s
left=$((X + 656))
top=$((Y + MENU + 16))
pane1="638x366+$((left + 2))+$((top + 2))"
wait_for_colour "$pane1" '#FF0000' || fail "no red trace in the first pane at ratio 2"
[ "$(pixel "$left" "$((top + 100))")" = "#000000" ] || fail "no frame at the pane's left edge at ratio 2"
[ "$(pixel "$((left + 1))" "$((top + 100))")" = "#FFFFFF" ] ||
    fail "the frame is wider than one device pixel at ratio 2"
[ "$(pixel "$((left + 641))" "$((top + 100))")" = "#000000" ] ||
    fail "the bitmap does not reach the pane's right edge at ratio 2"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/ratio2.png"
echo "ratio 2: ${W}x${H}, frames one device pixel wide, red trace drawn"
# File > Exit by its access keys.
quit_program alt+f x
stop_x
echo "PASS"
