# Shared by the real-window tests: sourced after `set -euo pipefail` with
# the program as $1 and an optional screenshot folder as $2. Sets up a
# scratch environment, starts Xvfb with the openbox window manager on demand
# (start_x), and offers the steps a person takes: keys, typing, answers to
# file dialogs, windows that open and close, screenshots and what they show.

program=$(realpath "$1")
shots=${2:-}
[ -n "$shots" ] && shots=$(realpath "$shots")
work=$(mktemp -d)
pids=()

# Everything the tests depend on is set here, whatever the caller exported:
# Qt on the X display (not the offscreen platform), no scaling but the
# test's own, "." as the decimal separator, a home and runtime folder of
# their own, and no session bus (so that none is started and none writes
# under the home).
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
    QT_ENABLE_HIGHDPI_SCALING QT_SCALE_FACTOR_ROUNDING_POLICY QT_FONT_DPI QT_STYLE_OVERRIDE \
    QT_QPA_PLATFORMTHEME QT_DEVICE_PIXEL_RATIO QT_USE_PHYSICAL_DPI \
    XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME LANGUAGE
export LC_ALL=C.UTF-8
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$HOME" "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

# Ends what the test started: the program, the window manager, Xvfb.
stop_x()
{
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    pids=()
}
trap 'stop_x; rm -rf "$work"' EXIT

# Ends the test with a message; the last screenshot goes to the screenshot
# folder as failed-<test>.png.
fail()
{
    echo "FAIL: $*" >&2
    # What the session held then: the program, and the windows with names.
    if [ -n "${app:-}" ]; then
        ps -o pid,stat,etime,time,args -p "$app" >&2 || echo "the program has ended" >&2
    fi
    [ -n "${DISPLAY:-}" ] && xwininfo -root -tree 2>/dev/null | grep '"' | head -n 20 >&2
    [ -s "$work/xvfb.log" ] && tail -n 5 "$work/xvfb.log" >&2
    [ -f "$work/shot.png" ] && [ -n "$shots" ] &&
        cp "$work/shot.png" "$shots/failed-$(basename "$0" .sh).png"
    exit 1
}

require_tools()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
    done
}
require_tools Xvfb openbox xdotool import convert xprop xwininfo

# Xvfb picks a free display number itself and writes it to the file, so
# parallel runs do not collide.
start_x()
{
    local size=$1
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$work/display" 2>>"$work/xvfb.log" &
    pids+=($!)
    poll 60 test -s "$work/display" || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=":$(head -n1 "$work/display")"
    # On a loaded machine openbox can take seconds to take over the screen,
    # and now and then it exits before it does: wait up to 60 s, starting it
    # again if it has gone.
    wm=""
    poll 60 window_manager_ready && return 0
    cat "$work/openbox.log" >&2
    fail "openbox did not start"
}

# Starts openbox unless it runs; whether it has taken over the screen.
window_manager_ready()
{
    if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
        openbox --sm-disable >>"$work/openbox.log" 2>&1 &
        wm=$!
        pids+=("$wm")
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Runs the command again and again until it succeeds, for up to the given
# seconds; returns non-zero when it never did. Each step of a test waits so
# for what it needs (a window, a dialog, a pixel), never for a fixed time: a
# busy machine may take many seconds to map a window or draw a plot. The
# deadlines are generous, since they cost nothing when the test passes.
poll()
{
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# As poll, and prints what the command printed when it succeeded.
poll_output()
{
    local deadline=$((SECONDS + $1)) output
    shift
    until output=$("$@"); do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
    echo "$output"
}

# The visible windows with the given title, one a line; status 1 when there
# is none, 2 when the search failed. xdotool walks the window tree, and a
# window that closes during the walk ends it with an X error (BadWindow in
# X_QueryTree); the walk is then taken again.
visible_windows()
{
    local found i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        if found=$(xdotool search --onlyvisible --name "^$1\$" 2>"$work/search.err"); then
            echo "$found"
            return 0
        fi
        # Without an error message, the search found nothing.
        [ -s "$work/search.err" ] || return 1
        sleep 0.1
    done
    return 2
}

# The visible window with the given title, waiting up to 60 s for it to
# appear.
find_window()
{
    local found
    found=$(poll_output 60 visible_windows "$1") || return 1
    head -n1 <<<"$found"
}

# The visible window with the given title other than the main window, if
# there is one now (status 1 when there is none, 2 when the search failed).
find_box_now()
{
    local found status=0 w
    found=$(visible_windows "$1") || status=$?
    [ "$status" -eq 0 ] || return "$status"
    for w in $found; do
        [ "$w" != "${win:-}" ] && echo "$w" && return 0
    done
    return 1
}

# The visible window with the given title other than the main window,
# waiting up to 60 s for it to appear; returns non-zero when none does.
find_box()
{
    poll_output 60 find_box_now "$1"
}

# Whether no visible window other than the main window has the title now
# (a search that failed tells nothing).
box_gone()
{
    local status=0
    find_box_now "$1" >/dev/null || status=$?
    [ "$status" -eq 1 ]
}

# Waits up to 60 s until no visible window other than the main window has
# the title; returns non-zero when one is still there.
wait_gone()
{
    poll 60 box_gone "$1"
}

# Whether the window is the active one.
is_active()
{
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# Whether the program shows a popup menu: a visible window of its class
# that the window manager leaves alone (override-redirect).
menu_shown()
{
    local w
    for w in $(xdotool search --onlyvisible --classname '^slopewise$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

# Waits up to 30 s for a popup menu of the program, so that the keys that
# follow choose in it.
wait_for_menu()
{
    poll 30 menu_shown || fail "no context menu appeared"
}

# Whether the pointer is at the point of the screen.
pointer_at()
{
    local location
    location=$(xdotool getmouselocation 2>/dev/null) || return 1
    [[ "$location" == "x:$1 y:$2 "* ]]
}

# Moves the pointer to a point of the screen and waits until it is there.
# (xdotool's own --sync waits for the pointer to move, which takes long
# when it is there already.)
pointer_to()
{
    xdotool mousemove "$1" "$2"
    poll 30 pointer_at "$1" "$2" || fail "the pointer did not reach $1,$2"
}

key()
{
    xdotool key --clearmodifiers "$@"
    sleep 0.2
}

# Replaces the focused field's text by what a person types.
retype()
{
    key ctrl+a
    xdotool type --delay 20 "$1"
}

# Answers the file dialog with the given title by typing a full path, once
# the dialog has the keyboard.
answer_file_dialog()
{
    local dialog
    dialog=$(find_window "$1") || fail "the $1 dialog did not appear"
    poll 30 is_active "$dialog" || fail "the $1 dialog did not take the keyboard"
    key ctrl+a
    xdotool type --delay 10 "$2"
    key Return
    wait_gone "$1" || fail "the $1 dialog did not close"
}

# A screenshot of the screen in shot.png (taken again when a window that
# closed during the grab made it fail).
shoot()
{
    poll 30 import -window root "$work/shot.png" 2>/dev/null || fail "no screenshot could be taken"
}

# How many pixels of exactly this colour the rectangle W x H + X + Y holds.
count_colour()
{
    convert "$work/shot.png" -crop "$1" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# How many dark pixels (text) the rectangle holds.
count_dark()
{
    convert "$work/shot.png" -crop "$1" +repage -colorspace gray -threshold 40% -negate \
        -format '%[fx:round(mean*w*h)]' info:
}

# The colour of one pixel as #RRGGBB.
pixel()
{
    convert "$work/shot.png" -format "#%[hex:p{$1,$2}]" info: | cut -c1-7
}

# Sets X, Y, W and H to the window's client area on the screen.
geometry()
{
    local info
    info=$(poll_output 30 xwininfo -id "$1" 2>/dev/null) || fail "window $1 is gone"
    X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    W=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    H=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

# Whether a new screenshot shows at least one pixel of the colour in the
# rectangle.
shows_colour()
{
    shoot
    [ "$(count_colour "$1" "$2")" -gt 0 ]
}

# Waits up to 60 s until the rectangle shows at least one pixel of the
# colour.
wait_for_colour()
{
    poll 60 shows_colour "$1" "$2"
}

# The main window once it shows, or nothing once the program has ended;
# non-zero while neither is so.
main_window_or_end()
{
    local found
    if found=$(visible_windows Slopewise); then
        head -n1 <<<"$found"
        return 0
    fi
    ! kill -0 "$app" 2>/dev/null
}

# Starts the program and waits for its main window; sets app (its process),
# win (the window) and X, Y, W, H (the window's client area).
start_program()
{
    local attempt status
    win=""
    for attempt in 1 2; do
        "$program" &
        app=$!
        pids+=($app)
        win=$(poll_output 60 main_window_or_end) || fail "the main window did not appear"
        [ -n "$win" ] && break
        # On a busy machine Xvfb now and then drops a client as it connects
        # ("The X11 connection broke"): the program is started once more. A
        # program that cannot start fails both times.
        status=0
        wait "$app" || status=$?
        echo "the program ended with exit code $status before its window appeared" >&2
    done
    [ -n "$win" ] || fail "the program ended twice before its window appeared"
    xdotool windowactivate --sync "$win"
    geometry "$win"
    echo "main window: ${W}x${H} at $X,$Y"
}

program_ended()
{
    ! kill -0 "$app" 2>/dev/null
}

# Waits for the program to end after what the argument describes; it must
# end with exit code 0.
expect_exit()
{
    local status=0
    poll 60 program_ended || fail "the program did not end after $*"
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "exit code $status after $*"
    echo "$* ended the program with exit code 0"
}

# Ends the program with the given keys on the main window.
quit_program()
{
    xdotool windowactivate --sync "$win"
    key "$@"
    expect_exit "$@"
}
