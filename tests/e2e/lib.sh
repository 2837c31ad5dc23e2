# End-to-end helpers: a private X display, the local music service, the player,
# xdotool input and screenshot probes. Sourced by run-scenario; every function
# fails the scenario (via `fail`) when something a user would see goes wrong.
#
# Conventions: coordinates are screen pixels; colours are "#RRGGBB"; screenshots
# go to $E2E_WORK and are kept under build/e2e-failed/<scenario>/ when it fails.

E2E_ROOT=${E2E_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
E2E_BUILD=${E2E_BUILD:-$E2E_ROOT/build}
E2E_SCREEN=${E2E_SCREEN:-1920x1200}
E2E_SKIP=77

XVFB_PID= WM_PID= SERVICE_PID= APP_PID= APP_WIN= APP_EXIT= BUS_PID= PULSE_PID=

log() { echo "[e2e $(date +%T)] $*" >&2; }

fail() {
  log "FAILED: $*"
  screenshot "failure" >/dev/null 2>&1 || true
  E2E_FAILED=1
  exit 1
}

skip() { log "SKIPPED: $*"; exit "$E2E_SKIP"; }

# Polls `$@` every 0.1 s until it succeeds or `timeout` seconds pass.
wait_until() {
  local timeout=$1; shift
  local deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
  until "$@" 2>/dev/null; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A fresh Xvfb managed by openbox, as a user's desktop is; exports DISPLAY.
# Arguments: the screen size, then options for Xvfb.
start_display() {
  local attempt
  for attempt in 1 2 3; do
    start_bare_display "$@"
    start_window_manager && return 0
    kill "$WM_PID" "$XVFB_PID" 2>/dev/null; wait "$WM_PID" "$XVFB_PID" 2>/dev/null; WM_PID= XVFB_PID=
  done
  fail "openbox did not start (see openbox.log)"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

start_window_manager() {
  openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
  WM_PID=$!
  wait_until 10 wm_running
}

# A number picked at random: servers that probe from :0 up at the same time
# (other test runs on this machine) can take each other's lock and socket.
start_bare_display() {
  local size=${1:-$E2E_SCREEN} fdfile="$E2E_WORK/display" attempt number options=("${@:2}")
  for attempt in 1 2 3 4 5; do
    : >"$fdfile"
    number=$(( 100 + RANDOM % 30000 ))
    [ -e "/tmp/.X$number-lock" ] && continue
    # -noreset keeps root properties (xrdb) when the last client leaves.
    Xvfb ":$number" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "${options[@]}" \
      3>"$fdfile" >"$E2E_WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    if wait_until 10 test -s "$fdfile"; then
      export DISPLAY=":$(head -n1 "$fdfile")"
      if wait_until 10 xdpyinfo >/dev/null && kill -0 "$XVFB_PID" 2>/dev/null; then
        log "display $DISPLAY ($size)"
        return 0
      fi
    fi
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; XVFB_PID=
    sleep 0.$((RANDOM % 9 + 1))
  done
  fail "Xvfb did not start (see xvfb.log)"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

service_answers() {
  curl -s -o /dev/null --max-time 2 "http://$SONABRI_API_HOST/search?limit=1&keywords=a"
}

# Starts a music service (the command given, which takes --listen HOST:PORT)
# on a free port of SERVICE_HOST (loopback unless set) and points the player at it.
start_service_command() {
  local port attempt host=${SERVICE_HOST:-127.0.0.1}
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 40000 ))
    port_in_use "$port" && continue
    "$@" --listen "$host:$port" >"$E2E_WORK/service.log" 2>&1 &
    SERVICE_PID=$!
    export SONABRI_API_HOST="$host:$port" SONABRI_MEDIA_BASE="http://$host:$port"
    if wait_until 10 service_answers; then log "service on $SONABRI_API_HOST"; return 0; fi
    kill "$SERVICE_PID" 2>/dev/null; wait "$SERVICE_PID" 2>/dev/null; SERVICE_PID=
  done
  fail "the music service did not start (see service.log)"
}

# A private session bus for this scenario; exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (tools/install-deps)"
  local out
  out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) ||
    fail "dbus-daemon did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  BUS_PID=$(sed -n 2p <<<"$out")
  log "session bus $DBUS_SESSION_BUS_ADDRESS"
}

# A private PulseAudio with one null sink, as a desktop without speakers has;
# the player plays into it (pulsesink) and `sink_level` measures what it hears.
# Exports PULSE_SERVER and SONABRI_AUDIO_SINK.
start_sound() {
  command -v pulseaudio >/dev/null && command -v parec >/dev/null ||
    skip "pulseaudio and parec are not installed (tools/install-deps)"
  local dir="$E2E_WORK/pulse"
  mkdir -p "$dir"
  HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir" DBUS_SESSION_BUS_ADDRESS= \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=listener rate=44100" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" >"$E2E_WORK/pulse.log" 2>&1 &
  PULSE_PID=$!
  export PULSE_SERVER="unix:$dir/native" SONABRI_AUDIO_SINK=pulsesink
  wait_until 15 pactl info >/dev/null || fail "PulseAudio did not start (see pulse.log)"
  log "null sink on $PULSE_SERVER"
}

# Prints the loudness (RMS, 0..32767) of what the null sink hears during `seconds`.
sink_level() {
  local raw="$E2E_WORK/sink.raw"
  timeout "$1" parec -d listener.monitor --raw --format=s16le --channels=1 --rate=8000 >"$raw" 2>/dev/null
  python3 - "$raw" <<'PY'
import array, math, sys
data = array.array("h", open(sys.argv[1], "rb").read())
print(int(math.sqrt(sum(s * s for s in data) / len(data))) if data else 0)
PY
}

# Starts sonabri-library on the demo songs. Skips the scenario when the service
# or the songs are not built.
start_service() {
  local music=${1:-$E2E_ROOT/demo/music}
  [ -x "$E2E_BUILD/sonabri-library" ] || skip "build/sonabri-library is not built"
  [ -d "$music" ] || skip "no music folder at $music"
  start_service_command "$E2E_BUILD/sonabri-library" --music "$music"
}

# Starts the player on the sdl backend from the project root (it reads res/ there),
# with the user's store in the scenario's own data folder unless XDG_DATA_HOME says otherwise,
# on the scenario's private session bus if it started one, else on none (an empty
# address; APP_NO_BUS_ADDRESS=1 leaves the variable out altogether); or
# APP_PROGRAM from APP_DIR. Extra arguments are VAR=value settings for this start only.
start_app() {
  local program=${APP_PROGRAM:-$E2E_BUILD/sonabri}
  local bus=(DBUS_SESSION_BUS_ADDRESS="${BUS_PID:+$DBUS_SESSION_BUS_ADDRESS}")
  [ -n "${APP_NO_BUS_ADDRESS:-}" ] && bus=(-u DBUS_SESSION_BUS_ADDRESS)
  [ -x "$program" ] || skip "$program is not built"
  : "${SONABRI_API_HOST:=127.0.0.1:9}" "${SONABRI_MEDIA_BASE:=http://127.0.0.1:9}"
  (cd "${APP_DIR:-$E2E_ROOT}" && exec env "${bus[@]}" SONABRI_BACKEND=sdl SONABRI_API_HOST="$SONABRI_API_HOST" \
      SONABRI_MEDIA_BASE="$SONABRI_MEDIA_BASE" SONABRI_AUDIO_SINK="${SONABRI_AUDIO_SINK:-fakesink sync=true}" \
      XDG_DATA_HOME="${XDG_DATA_HOME:-$E2E_WORK/data}" \
      "$@" "$program" >"$E2E_WORK/app.log" 2>&1) &
  APP_PID=$!
  APP_EXIT=
}

# True while the player runs (an exited child that is not yet waited for counts as ended).
app_running() {
  [ -n "$APP_PID" ] && [ -r "/proc/$APP_PID/stat" ] || return 1
  local state
  state=$(sed 's/.*) //' "/proc/$APP_PID/stat" | cut -d' ' -f1)
  [ "$state" != Z ]
}

# Waits for the top-level window titled `name` (default the main window) and
# sets APP_WIN to its id.
wait_for_window() {
  local name=${1:-Sonabri} timeout=${2:-30}
  find_window() { APP_WIN=$(xdotool search --onlyvisible --name "^$name\$" | head -n1); [ -n "$APP_WIN" ]; }
  if ! wait_until "$timeout" find_window; then
    app_running || { wait "$APP_PID"; fail "the player ended (exit code $?) before a window \"$name\" appeared"; }
    record_stuck_player
    fail "no window \"$name\" appeared (see app.log, windows.log and stacks.log)"
  fi
  sleep 0.5   # let the first frame reach the screen
}

# What a player that shows nothing is doing: the display's windows and its threads' stacks.
record_stuck_player() {
  xwininfo -root -tree >"$E2E_WORK/windows.log" 2>&1
  command -v gdb >/dev/null &&
    timeout 60 gdb -batch -p "$APP_PID" -ex "thread apply all bt" >"$E2E_WORK/stacks.log" 2>&1
}

# Prints "x y width height" of APP_WIN (or of the window given).
window_geometry() {
  local win=${1:-$APP_WIN}
  eval "$(xdotool getwindowgeometry --shell "$win")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Reads the window geometry into WX, WY, WW, WH.
read_geometry() { read -r WX WY WW WH < <(window_geometry "$@"); }

# No --sync: it waits about 15 s when the pointer is already there.
mouse_move() { xdotool mousemove "$1" "$2"; sleep 0.05; }

click() { mouse_move "$1" "$2"; xdotool click 1; sleep 0.2; }

double_click() { mouse_move "$1" "$2"; xdotool click --repeat 2 --delay 80 1; sleep 0.2; }

# Presses the left button at (x1,y1), moves to (x2,y2) in steps, releases.
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 steps=${5:-10} i
  mouse_move "$x1" "$y1"
  xdotool mousedown 1; sleep 0.1
  for i in $(seq 1 "$steps"); do
    xdotool mousemove $(( x1 + (x2 - x1) * i / steps )) $(( y1 + (y2 - y1) * i / steps ))
    sleep 0.03
  done
  sleep 0.1; xdotool mouseup 1; sleep 0.3
}

type_text() { xdotool type --delay 30 "$1"; sleep 0.2; }

key() { xdotool key "$@"; sleep 0.2; }

# True while a tooltip of the program is on screen.
tooltip_shown() {
  local w
  for w in $(xdotool search --onlyvisible --class org.sonabri.Sonabri 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && return 0
  done
  return 1
}

# Saves a screenshot of the whole display and prints its path.
screenshot() {
  # Numbered by the files already there: this often runs in a $(...) subshell.
  local count path
  count=$(find "$E2E_WORK" -maxdepth 1 -name '*.png' | wc -l)
  path="$E2E_WORK/$(printf '%02d' $((count + 1)))-${1:-shot}.png"
  import -window root "$path" 2>/dev/null || return 1
  echo "$path"
}

# Prints the colour at (x, y) of a fresh screenshot (or of the PNG given) as #RRGGBB.
pixel_at() {
  local x=$1 y=$2 image=${3:-}
  [ -n "$image" ] || image=$(screenshot "probe") || fail "screenshot failed"
  convert "$image" -crop "1x1+$x+$y" -depth 8 txt:- | awk 'NR==2 { print $3 }' | cut -c1-7
}

# True when two #RRGGBB colours differ by at most `tolerance` in every channel.
colour_near() {
  local a=$1 b=$2 tolerance=${3:-0} i da db
  for i in 1 3 5; do
    da=$((16#${a:$i:2})); db=$((16#${b:$i:2}))
    [ $(( da > db ? da - db : db - da )) -le "$tolerance" ] || return 1
  done
}

# Without a PNG it waits up to 10 s for the colour: the player draws in its own time.
expect_pixel() {
  local x=$1 y=$2 want=$3 what=$4 tolerance=${5:-0} image=${6:-} got
  pixel_is() { got=$(pixel_at "$x" "$y" "$image") && colour_near "$got" "$want" "$tolerance"; }
  if [ -n "$image" ]; then pixel_is; else wait_until 10 pixel_is; fi ||
    fail "$what: pixel ($x,$y) is $got, expected $want"
}

# Counts the pixels within `tolerance` of colour `want` (every channel) in the
# rectangle x,y,w,h of the PNG given: anti-aliased text is seldom its exact colour.
count_near() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 want=$6 tolerance=$7
  convert "$image" -crop "${w}x${h}+$x+$y" -depth 8 txt:- | awk -v want="$want" -v tol="$tolerance" '
    function digit(ch) { return index("0123456789abcdef", tolower(ch)) - 1 }
    function channel(hex, i) { return 16 * digit(substr(hex, i, 1)) + digit(substr(hex, i + 1, 1)) }
    NR > 1 {
      c = $3; n = 0
      for (i = 2; i <= 6; i += 2) { d = channel(c, i) - channel(want, i); if (d < 0) d = -d; if (d <= tol) n++ }
      if (n == 3) count++
    }
    END { print count + 0 }'
}

# Counts the pixels of colour `want` in the rectangle x,y,w,h of the PNG given.
count_colour() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 want=$6
  convert "$image" -crop "${w}x${h}+$x+$y" -depth 8 txt:- | grep -ci -- " $want" || true
}

# Result rows at 96 DPI: the page at (200,60) of the window; row n from y 152
# on the page, 34 apart, read 28 in from its left. Odd rows are shaded.
ODD_ROW="#FAFAFA"
row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1))); }
row_x() { echo $((WX + 200 + 28)); }
row_is() { colour_near "$(pixel_at "$(row_x)" "$(row_y "$1")")" "$2"; }

# Searches for `keyword` from the search box (read_geometry first) and waits up
# to `timeout` seconds for the first result row; false if none comes.
search_and_wait_for_rows() {
  local keyword=$1 timeout=${2:-15}
  click $((WX + 296 + 60)) $((WY + 12 + 16))
  type_text "$keyword"
  key Return
  wait_until "$timeout" row_is 1 "$ODD_ROW"
}

# Searches for `keyword` and double-clicks the first row.
play_first_hit() {
  click $((WX + 370)) $((WY + 28))
  type_text "$1"
  key Return
  wait_for_rows
  double_click $((WX + 400)) $((WY + 60 + 152 + 17))
}

# Clicks the menu entry at height y of the window and waits for its highlight,
# which comes with its page.
open_menu_entry() {
  click $((WX + 80)) $((WY + $1))
  mouse_move $((WX + 600)) $((WY + 400))
  expect_pixel $((WX + 184)) $((WY + $1)) "#F6F6F7" "the menu entry at $1 after a click on it"
}

# Waits for the first result row of a search (read_geometry first).
wait_for_rows() { wait_until 15 row_is 1 "$ODD_ROW" || fail "no result rows after the search"; }

# Ends the player (SIGTERM) and waits for it.
stop_app() {
  [ -n "$APP_PID" ] || return 0
  kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null
  APP_PID= APP_WIN=
}

# Waits for the player to exit and sets APP_EXIT to its exit code.
wait_for_exit() {
  local timeout=${1:-10}
  app_ended() { ! app_running; }
  wait_until "$timeout" app_ended || fail "the player did not exit within ${timeout}s"
  wait "$APP_PID"; APP_EXIT=$?
  APP_PID=
}

cleanup() {
  local pid
  for pid in "$APP_PID" "$SERVICE_PID" "$WM_PID" "$XVFB_PID" "$BUS_PID" "$PULSE_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  [ -n "$BUS_PID" ] && kill -CONT "$BUS_PID" 2>/dev/null   # a bus a scenario stopped
  wait 2>/dev/null
  if [ -n "${E2E_FAILED:-}" ]; then
    local keep="$E2E_BUILD/e2e-failed/$E2E_SCENARIO"
    rm -rf "$keep"; mkdir -p "$keep"
    cp "$E2E_WORK"/*.png "$E2E_WORK"/*.log "$keep"/ 2>/dev/null
    log "screenshots and logs kept in $keep"
  fi
  rm -rf "$E2E_WORK"
}
