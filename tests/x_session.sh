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
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    local i
    for i in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    # On a loaded machine openbox can take seconds to take over the screen,
    # and now and then it exits before it does: wait up to 30 s, starting it
    # again if it has gone.
    local wm=""
    for i in $(seq 600); do
        if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
            openbox --sm-disable >>"$work/openbox.log" 2>&1 &
            wm=$!
            pids+=("$wm")
        fi
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    cat "$work/openbox.log" >&2
    fail "openbox did not start"
}

# The visible window with the given title, waiting for it to appear.
find_window()
{
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

# The visible window with the given title other than the main window, if
# there is one now.
find_box_now()
{
    local w
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$w" != "${win:-}" ] && echo "$w" && return 0
    done
    return 1
}

# The visible window with the given title other than the main window,
# waiting up to 10 s for it to appear; returns non-zero when none does.
find_box()
{
    local i
    for i in $(seq 100); do
        find_box_now "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s until no visible window other than the main window has
# the title; returns non-zero when one is still there.
wait_gone()
{
    local i
    for i in $(seq 100); do
        find_box_now "$1" >/dev/null || return 0
        sleep 0.1
    done
    return 1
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

# Answers the file dialog with the given title by typing a full path.
answer_file_dialog()
{
    find_window "$1" >/dev/null || fail "the $1 dialog did not appear"
    sleep 0.3
    key ctrl+a
    xdotool type --delay 10 "$2"
    key Return
    wait_gone "$1" || fail "the $1 dialog did not close"
}

shoot()
{
    import -window root "$work/shot.png"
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
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    W=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    H=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

# Waits until the rectangle shows at least one pixel of the colour.
wait_for_colour()
{
    local i
    for i in $(seq 100); do
        shoot
        [ "$(count_colour "$1" "$2")" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}

# Starts the program and waits for its main window; sets app (its process),
# win (the window) and X, Y, W, H (the window's client area).
start_program()
{
    "$program" &
    app=$!
    pids+=($app)
    win=$(find_window Slopewise) || fail "the main window did not appear"
    xdotool windowactivate --sync "$win"
    geometry "$win"
    echo "main window: ${W}x${H} at $X,$Y"
}

# Waits for the program to end after what the argument describes; it must
# end with exit code 0.
expect_exit()
{
    local status=0 i
    for i in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app" 2>/dev/null && fail "the program did not end after $*"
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
