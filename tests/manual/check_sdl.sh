#!/usr/bin/env bash
# Drives sdl_window_check on a fresh Xvfb display with xdotool: types text
# with Chinese into the EDIT, drags the window by its header, and measures the
# CPU the idle program uses. Prints what it saw; exits non-zero on a failure.
#   tests/manual/check_sdl.sh [BUILD_DIR]
set -u
build=${1:-build}
program=$build/tests/manual/sdl_window_check
[ -x "$program" ] || { echo "build $program first" >&2; exit 2; }
for d in $(seq 300 360); do [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] || break; done
Xvfb :$d -screen 0 1280x800x24 >/dev/null 2>&1 & xvfb=$!
trap 'kill $app $xvfb 2>/dev/null' EXIT
export DISPLAY=:$d
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
out=$(mktemp); echo "program output: $out"
SONABRI_BACKEND=sdl "$program" >"$out" 2>&1 & app=$!
for _ in $(seq 50); do grep -q ready "$out" && break; sleep 0.1; done
fail=0

# Typing: the window sits at (100,100); the EDIT at (190,200) on screen.
xdotool mousemove 250 212 click 1
sleep 0.8
xdotool type --delay 80 'ab 中文'
sleep 0.5
expected="edit gbk=616220D6D0CEC4 utf8=ab 中文"
if grep -qF "$expected" "$out"; then echo "typing: ok ($expected)"; else echo "typing: FAILED"; fail=1; fi

# Dragging the header moves the window by the mouse's way.
xdotool mousemove 200 130 mousedown 1
for step in $(seq 1 20); do xdotool mousemove $((200 + step * 5)) $((130 + step * 2)) mousemove $((200 + step * 5)) $((130 + step * 2 + 3)); done; xdotool mousemove 300 170
xdotool mouseup 1
sleep 0.3
last=$(grep '^window' "$out" | tail -1)
if [ "$last" = "window 200 140 700 440" ]; then echo "drag: ok ($last)"; else echo "drag: FAILED (last: $last)"; fail=1; fi

# Hovering without the button held must not move it.
xdotool mousemove 400 160; sleep 0.1; xdotool mousemove 450 180; sleep 0.3
last=$(grep '^window' "$out" | tail -1)
if [ "$last" = "window 200 140 700 440" ]; then echo "hover: ok (no move)"; else echo "hover: FAILED (last: $last)"; fail=1; fi

# Idle: no CPU over five seconds.
before=$(awk '{print $14 + $15}' /proc/$app/stat)
sleep 5
after=$(awk '{print $14 + $15}' /proc/$app/stat)
ticks=$((after - before))
echo "idle: $ticks clock ticks of CPU in 5 s ($(getconf CLK_TCK) per second)"
[ "$ticks" -le 1 ] || fail=1
echo "resident memory: $(awk '/VmRSS/ {print $2, $3}' /proc/$app/status)"
exit $fail
