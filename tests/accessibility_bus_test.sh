#!/usr/bin/env bash
# Runs the built program as a screen reader meets it: on Xvfb with the
# openbox window manager, a private D-Bus session bus (dbus-run-session),
# the accessibility bus that at-spi2-core starts on it, and Qt's AT-SPI
# bridge switched on. accessibility_bus_test.py then reads the accessible
# tree with pyatspi and drives Start and "Error against h" by keyboard.
#
# Usage: accessibility_bus_test.sh PROGRAM
set -euo pipefail

here=$(dirname "$(realpath "$0")")
program=$(realpath "$1")
work=$(mktemp -d)
pids=()

stop_all()
{
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap 'stop_all; rm -rf "$work"' EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# The system Python carries pyatspi; a Python of one's own may come first on PATH.
python=/usr/bin/python3
for tool in Xvfb openbox xdotool xprop dbus-run-session "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is missing (scripts/setup.sh installs it)"
"$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is missing (scripts/setup.sh installs it)"

# A home and runtime folders of the test's own.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS QT_SCALE_FACTOR

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for i in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

# Inside the private session bus: the program with Qt's bridge always on,
# then the reader. The bus, and the accessibility bus it started, end with it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
dbus-run-session -- bash -c '
    "$1" &
    app=$!
    status=0
    "$2" "$3" || status=$?
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    exit $status
' session "$program" "$python" "$here/accessibility_bus_test.py" || fail "the accessible tree is not as expected"
echo "PASS"
