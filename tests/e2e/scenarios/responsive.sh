# The window stays responsive while the music service is slow: a click on the
# restore caption button during a search or a song start takes effect at once, the
# rows and the song still come, and a newer search or double click
# supersedes an older one. Response times are logged ("responded in") for the
# record; what is asserted is that the click took effect while the request was
# still unanswered, which a GUI thread waiting on it could not do.

ODD_ROW="#FAFAFA"
REQUEST_TIMEOUT_MS=8000  # the player's own time-out for a service request
BLANK="#FFFFFF"

row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1))); }
row_x() { echo $((WX + 200 + 28)); }
row_is() { colour_near "$(pixel_at "$(row_x)" "$(row_y "$1")")" "$2"; }

start_slow_service() {
  local bin=$E2E_BUILD/tests/e2e/misbehaving_service mp3
  [ -x "$bin" ] || skip "misbehaving_service is not built"
  [ -x "$E2E_BUILD/tests/e2e/click_probe" ] || skip "click_probe is not built"
  mp3=$(ls "$E2E_ROOT"/demo/music/*.mp3 2>/dev/null | head -n1)
  [ -n "$mp3" ] || skip "no demo song to stream"
  start_service_command "$bin" --mp3 "$mp3" "$@"
}

# Types a keyword into the search box; Enter is left to the caller.
type_keyword() {
  click $((WX + 296 + 60)) $((WY + 28))
  key ctrl+a
  type_text "$1"
}

# Clicks the maximise (or restore) caption button and prints the milliseconds
# until the screen's top right corner changes: the window grew or shrank.
click_maximise() {
  "$E2E_BUILD/tests/e2e/click_probe" $((WX + WW - 70)) $((WY + 30)) 1910 5
}

# Maximises the window while nothing is in flight. Restoring it is what the
# scenarios time: a maximised frame takes long to paint on a loaded machine,
# whatever the requests do.
maximise_idle() {
  local ms
  ms=$(click_maximise)
  log "maximise with nothing in flight: $ms ms"
  wait_until 10 eval 'read_geometry; [ "$WW" -gt 1500 ]' || fail "the window did not maximise (width $WW)"
}

expect_restored() {
  wait_until 10 eval 'read_geometry; [ "$WW" -lt 1500 ]' || fail "the window did not restore (width $WW)"
}

# Logs the figure; fails if the window did not respond at all or, given the
# request's time-out in ms, only once the request had given up.
expect_response() {
  local what=$1 ms=$2 before=${3:-}
  log "$what: responded in $ms ms"
  [ "$ms" != timeout ] || fail "$what: the window did not respond"
  [ -z "$before" ] || awk -v m="$ms" -v l="$before" 'BEGIN { exit !(m < l) }' ||
    fail "$what: the click took effect only after the request's time-out ($ms ms)"
}

traced_lines() { grep -E '^[0-9]+(:[0-9]+)?$' "$E2E_WORK/app.log" | tr '\n' ' '; }

scenario_slow_service_keeps_the_window_responsive() {
  start_display
  start_slow_service --delay-ms 300
  start_app
  wait_for_window
  read_geometry

  maximise_idle
  type_keyword ok
  xdotool key Return
  expect_response "restore during a search" "$(click_maximise)"
  expect_restored
  mouse_move $((WX + 600)) $((WY + 120))
  wait_until 10 row_is 3 "$ODD_ROW" || fail "the rows did not appear after the slow search"

  maximise_idle
  mouse_move $((WX + 900)) $((WY + 120))
  double_click $(( $(row_x) + 300 )) $(( $(row_y 3) + 17 ))
  expect_response "restore during a song start" "$(click_maximise)"
  wait_until 15 grep -qx "3:3" "$E2E_WORK/app.log" || fail "the song did not start on the slow service"
  expect_restored

  # Two double clicks in quick succession: the first start is given up before
  # its stream is asked for, and each click leaves its pair of trace lines.
  xdotool mousemove $(( $(row_x) + 300 )) $(( $(row_y 1) + 17 )) click --repeat 2 --delay 60 1 \
    mousemove $(( $(row_x) + 300 )) $(( $(row_y 3) + 17 )) click --repeat 2 --delay 60 1
  wait_until 15 eval '[ "$(grep -cx "3:3" "$E2E_WORK/app.log")" -ge 2 ]' || fail "the second song did not start"
  sleep 1
  [ "$(traced_lines)" = "3 3:3 1 1:1 3 3:3 " ] || fail "trace lines: $(traced_lines)"
  grep -q "url?id=1.mp3" "$E2E_WORK/service.log" && fail "the superseded song's stream was opened"
  return 0
}

scenario_silent_service_keeps_the_window_responsive() {
  start_display
  start_slow_service --stall-detail 1
  start_app
  wait_for_window
  read_geometry

  # A search nobody answers: the window answers, and the later search's rows
  # are not cleared when the first one's time-out comes in.
  maximise_idle
  type_keyword stall
  xdotool key Return
  expect_response "restore during a search that is never answered" "$(click_maximise)" "$REQUEST_TIMEOUT_MS"
  expect_restored
  type_keyword ok
  key Return
  mouse_move $((WX + 900)) $((WY + 120))
  wait_until 10 row_is 3 "$ODD_ROW" || fail "the newer search listed no rows"
  sleep 9   # past the first search's time-out
  row_is 3 "$ODD_ROW" || fail "the superseded search's late failure cleared the rows"

  maximise_idle
  double_click $(( $(row_x) + 300 )) $(( $(row_y 3) + 17 ))
  expect_response "restore during a song start that is never answered" "$(click_maximise)" "$REQUEST_TIMEOUT_MS"
  expect_restored

  # Closing while the detail request hangs ends the program at once.
  double_click $(( $(row_x) + 300 )) $(( $(row_y 2) + 17 ))
  click $((WX + WW - 32)) $((WY + 33))
  wait_for_exit 3
  [ "$APP_EXIT" = 0 ] || fail "closing during a request ended with code $APP_EXIT"
}
