#!/usr/bin/env bash
# End-to-end tests: the real pelinor under Xvfb, looked at through its
# accessibility tree, under a window manager (openbox) as users run it: it
# frames the windows, and gives the focus and activation back as a desktop
# does when a dialog closes. Runs every tests/e2e/test_*.py (or the scripts named
# after BUILD_DIR) inside one display, session bus and accessibility bus.
# Usage: e2e.test.sh BUILD_DIR [test_x.py ...]
# Exit 77 (skipped) only when Xvfb or pyatspi are not installed, and not under CI.
set -uo pipefail

build=$(cd "${1:?usage: e2e.test.sh BUILD_DIR [test_x.py ...]}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
tests=()
for name in "$@"; do
  case $name in */*) tests+=("$(cd "$(dirname "$name")" && pwd)/$(basename "$name")") ;; *) tests+=("$here/$name") ;; esac
done
[ ${#tests[@]} -gt 0 ] || tests=("$here"/test_*.py)
python=/usr/bin/python3
. "$here/../skip.sh"

command -v Xvfb >/dev/null || skip_or_fail "Xvfb is not installed"
"$python" -c 'import pyatspi' 2>/dev/null || skip_or_fail "python3-pyatspi is not installed"
for tool in dbus-run-session xdotool openbox xprop; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "FAIL: $launcher is missing"; exit 1; }
for binary in pelinor pelinor-convert; do
  [ -x "$build/$binary" ] || { echo "FAIL: $build/$binary is not built"; exit 1; }
done

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

# Everything started below dies with the script, also when it is killed:
# the session bus and what runs on it form one process group of their own.
xvfb="" wm="" session=""
cleanup() {
  [ -n "$session" ] && kill -- -"$session" 2>/dev/null
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# The window manager manages windows once it has named itself on the root
# window (_NET_SUPPORTING_WM_CHECK); its configuration is the system's.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
  || { echo "FAIL: openbox did not start on $DISPLAY"; cat "$work/openbox.log"
       kill -0 "$xvfb" 2>/dev/null || echo "Xvfb has exited"; cat "$work/xvfb.log"; exit 1; }

export PELINOR_BUILD_DIR="$build" PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
export PELINOR_E2E_PYTHON="$python" PELINOR_E2E_LAUNCHER="$launcher"
setsid dbus-run-session -- bash -c '
  "$PELINOR_E2E_LAUNCHER" --launch-immediately &
  launcher=$!
  status=0
  for test in "$@"; do
    echo "== $(basename "$test")"
    timeout --foreground 300 "$PELINOR_E2E_PYTHON" "$test" || status=1
  done
  kill $launcher 2>/dev/null
  exit $status
' e2e "${tests[@]}" &
session=$!
wait "$session"
status=$?
# Our display must have lasted the whole run: where it went away (killed from
# outside, or crashed), the editor's "could not connect to display" is that,
# not a fault of the editor's.
if ! kill -0 "$xvfb" 2>/dev/null; then
  echo "FAIL: Xvfb (display $DISPLAY) ended during the run:"
  cat "$work/xvfb.log"
  status=1
elif ! kill -0 "$wm" 2>/dev/null; then
  echo "FAIL: openbox ended during the run:"
  cat "$work/openbox.log"
  status=1
fi
exit "$status"
