#!/usr/bin/env bash
# Runs the built program in a real X session (Xvfb with the openbox window
# manager) and takes results away as a person would: a run with results
# shown, a right click on each plot pane and Copy Image, whose clipboard PNG
# is the pane's figure: the pane on the screen, pixel for pixel, with its
# texts around it; the same through the menu key and
# Shift+F10 with the pointer over a pane; then the listing's context menu
# and Save Listing As..., whose file must hold the memo's lines. A second
# pass at device pixel ratio 2 copies a pane's bitmap in device pixels.
#
# Usage: real_window_export_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

source "$(dirname "$0")/x_session.sh"
require_tools compare identify xclip

# Whether the clipboard offers the target now, not empty; if so, writes it
# to the file. (Between the cases the test empties the clipboard.)
clipboard_offers()
{
    timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1" &&
        timeout 10 xclip -selection clipboard -t "$1" -o >"$2" && [ -s "$2" ]
}

# Waits up to 60 s until the clipboard offers the target, then writes it to
# the file.
read_clipboard()
{
    poll 60 clipboard_offers "$1" "$2"
}

# Right-clicks at a point of the screen and chooses a menu entry by its
# access key.
context_menu()
{
    pointer_to "$1" "$2"
    xdotool click 3
    wait_for_menu
    key "$3"
}

# The clipboard's PNG after Copy Image must be wider and higher than SIZE,
# hold PANE (a pane cut from a screenshot) pixel for pixel, and show dark
# text left of it; WHAT names the case.
expect_copied_pane()
{
    local pane=$1 size=$2 what=$3 copied found left top middle=$((${2#*x} / 2)) differ
    rm -f "$work/copied.png"
    read_clipboard image/png "$work/copied.png" || fail "no PNG on the clipboard after Copy Image on $what"
    copied=$(identify -format '%wx%h' "$work/copied.png")
    [ "${copied%x*}" -gt "${size%x*}" ] && [ "${copied#*x}" -gt "${size#*x}" ] ||
        fail "the copied image of $what is $copied, no room around the $size pane"
    # Where the pane is: a band of four rows across its middle is searched
    # for in the rows where a pane of that height can have it (a search for
    # the whole pane takes a minute on a busy machine), then the whole pane
    # is compared there.
    convert "$pane" -crop "${size%x*}x4+0+$middle" +repage "$work/band.png"
    convert "$work/copied.png" -crop "${copied%x*}x$((${copied#*x} - ${size#*x} + 4))+0+$middle" \
        +repage "$work/rows.png"
    found=$(compare -metric AE -subimage-search "$work/rows.png" "$work/band.png" null: 2>&1 || true)
    [ "${found%% *}" = 0 ] || fail "the copied image of $what does not hold the pane on the screen ($found)"
    left=${found#*@ }
    top=${left#*,}
    left=${left%%,*}
    convert "$work/copied.png" -crop "$size+$left+$top" +repage "$work/copied-pane.png"
    differ=$(compare -metric AE "$work/copied-pane.png" "$pane" null: 2>&1 || true)
    [ "$differ" = 0 ] ||
        fail "the copied image of $what differs from the pane on the screen in $differ pixels"
    found="$left,$top"
    [ "$left" -gt 0 ] || fail "the copied image of $what has no room left of the pane"
    convert "$work/copied.png" -crop "${left}x${copied#*x}+0+0" +repage -threshold 50% "$work/left.png"
    [ "$(identify -format '%[fx:minima.intensity]' "$work/left.png")" = 0 ] ||
        fail "the copied image of $what shows no text left of the pane"
    echo "$what: Copy Image gave a $copied figure holding the pane on the screen at $found, with its texts"
}

# ---- Device pixel ratio 1.
start_x 1024x768x24
start_program
MENU=$((H - 488))

# 50 grid points, results shown: from BegX, Tab walks to GridN and on to
# "Hide results".
key Tab Tab
retype 50
key Tab Tab Tab Tab Tab space
key alt+s

for pane in 1 2; do
    top=$((Y + MENU + (pane == 1 ? 8 : 248)))
    rect="321x185+$((X + 328))+$top"
    colour=$([ "$pane" -eq 1 ] && echo '#FF0000' || echo '#0000FF')
    wait_for_colour "$rect" "$colour" || fail "no trace in pane $pane"
    convert "$work/shot.png" -crop "$rect" +repage "$work/pane$pane.png"

    context_menu $((X + 328 + 160)) $((top + 90)) c
    expect_copied_pane "$work/pane$pane.png" 321x185 "pane $pane"
    xclip -selection clipboard -i </dev/null # empty the clipboard for the next pane
done

# The menu key and Shift+F10 open the pane's menu while the pointer is over
# it, though the focus stays in a field.
pointer_to $((X + 328 + 160)) $((Y + MENU + 248 + 90))
for keys in Menu shift+F10; do
    key "$keys"
    wait_for_menu
    key c
    expect_copied_pane "$work/pane2.png" 321x185 "pane 2 through $keys"
    xclip -selection clipboard -i </dev/null
done

# The memo's text through its own Copy, to compare the saved file with.
memo_x=$((X + 100))
memo_y=$((Y + MENU + 300))
pointer_to "$memo_x" "$memo_y"
xdotool click 1
key ctrl+a ctrl+c
read_clipboard UTF8_STRING "$work/memo.txt" || fail "the memo's text did not reach the clipboard"
lines=$(wc -l <"$work/memo.txt")
[ "$lines" -eq 152 ] || fail "the memo shows $((lines + 1)) lines, not 153"

context_menu "$memo_x" "$memo_y" l
answer_file_dialog 'Save As' "$work/listing.txt"
printf '\n' >>"$work/memo.txt"
# The file is complete once it holds the memo's lines.
if ! poll 60 cmp -s "$work/listing.txt" "$work/memo.txt"; then
    [ -f "$work/listing.txt" ] || fail "Save Listing As... wrote no file"
    fail "the saved listing differs from the memo's lines"
fi
echo "Save Listing As... wrote the memo's $((lines + 1)) lines, each ended by LF"
[ -n "$shots" ] && shoot && cp "$work/shot.png" "$shots/export.png"

quit_program alt+F4
stop_x

# ---- Device pixel ratio 2: the copy is the pane's bitmap in device pixels,
# twice the pane's size, equal to the pane on the screen.
start_x 2048x1400x24
export QT_SCALE_FACTOR=2
start_program
MENU=$((H - 976))
key alt+s
rect="642x370+$((X + 656))+$((Y + MENU + 16))"
wait_for_colour "$rect" '#FF0000' || fail "no trace in pane 1 at ratio 2"
convert "$work/shot.png" -crop "$rect" +repage "$work/pane1.png"
context_menu $((X + 656 + 320)) $((Y + MENU + 16 + 180)) c
expect_copied_pane "$work/pane1.png" 642x370 "pane 1 at ratio 2"
quit_program alt+F4
stop_x
echo "PASS"
