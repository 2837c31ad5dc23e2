# A music service that misbehaves: the player must keep running, answer input
# once the request time-outs have passed, and show what it could.

ODD_ROW="#FAFAFA"
BLANK="#FFFFFF"

# Page at (200,60) of the window; rows from y 152 on the page, 34 apart, 28 in from its left.
row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1))); }
row_x() { echo $((WX + 200 + 28)); }

start_bad_service() {
  local bin=$E2E_BUILD/tests/e2e/misbehaving_service mp3
  [ -x "$bin" ] || skip "misbehaving_service is not built"
  mp3=$(ls "$E2E_ROOT"/demo/music/*.mp3 2>/dev/null | head -n1)
  [ -n "$mp3" ] || skip "no demo song to stream"
  start_service_command "$bin" --mp3 "$mp3"
}

search_for() {
  click $((WX + 296 + 60)) $((WY + 28))
  key ctrl+a
  type_text "$1"
  key Return
  mouse_move $((WX + 600)) $((WY + 100))
}

row_is() { colour_near "$(pixel_at "$(row_x)" "$(row_y "$1")")" "$2"; }

# After a fault: still running, and a plain search within `timeout` seconds
# shows its three rows (row 3 shaded, row 5 blank).
expect_recovers() {
  local what=$1 timeout=${2:-20}
  app_running || fail "the player ended after $what"
  search_for ok
  mouse_move $((WX + 600)) $((WY + 100))   # off the rows: no hover look
  three_rows() { row_is 3 "$ODD_ROW" && row_is 5 "$BLANK"; }
  wait_until "$timeout" three_rows || fail "after $what the player did not list a new search in ${timeout}s"
}

scenario_misbehaving_service() {
  start_display
  start_bad_service
  start_app
  wait_for_window
  read_geometry
  expect_recovers "start-up" 10

  search_for stall                      # the request is cut off by the time-out
  expect_recovers "a stalled search" 25

  search_for huge                       # 10 MB of JSON still lists its twelve songs
  wait_until 20 row_is 5 "$ODD_ROW" || fail "a 10 MB reply listed no fifth row"
  expect_recovers "a 10 MB reply"

  search_for many                       # 1,000 songs: the list keeps what fits, no exit
  wait_until 20 row_is 5 "$ODD_ROW" || fail "a 1,000-song reply listed no fifth row"
  sleep 1
  expect_recovers "a 1,000-song reply"

  search_for loop                       # redirects forever: nothing listed
  wait_until 20 row_is 1 "$BLANK" || fail "a redirect loop left rows shown"
  expect_recovers "a redirect loop"

  search_for badutf8                    # invalid UTF-8: nothing listed, nothing broken
  wait_until 20 row_is 1 "$BLANK" || fail "an invalid UTF-8 reply left rows shown"
  expect_recovers "an invalid UTF-8 reply"

  # Song 1 names a file:// cover: nothing is read from the disk, the song still starts.
  double_click $(( $(row_x) + 300 )) $(( $(row_y 1) + 17 ))
  started() { grep -qx "$1:$2" "$E2E_WORK/app.log"; }
  wait_until 20 started 1 1 || fail "song 1 (file:// cover) did not start"
  # Song 2's stream breaks off: the player keeps running.
  double_click $(( $(row_x) + 300 )) $(( $(row_y 2) + 17 ))
  wait_until 20 started 2 2 || fail "song 2 (broken stream) did not start"
  sleep 3
  # Song 3 plays normally afterwards.
  double_click $(( $(row_x) + 300 )) $(( $(row_y 3) + 17 ))
  wait_until 20 started 3 3 || fail "song 3 did not start after a broken stream"
  expect_recovers "the broken stream"
}

# A stream that broke is played again while its server holds the new open:
# the window stays live and SIGTERM ends the player at once (it used to wait
# up to 15 s inside the sound device).
scenario_sigterm_while_a_stream_reopens() {
  start_display
  start_bad_service
  start_app
  wait_for_window
  read_geometry
  search_for reopen
  wait_until 20 row_is 1 "$ODD_ROW" || fail "the search listed no song"
  double_click $(( $(row_x) + 300 )) $(( $(row_y 1) + 17 ))
  media_requests() { grep -c "id=4.mp3" "$E2E_WORK/service.log"; }
  broke() { [ "$(media_requests)" -ge 2 ]; }
  wait_until 30 broke || fail "the stream of song 4 did not break"
  sleep 1
  local play_x=$((WX + 301 + 195 + 15)) play_y=$((WY + 613 + 15))
  click "$play_x" "$play_y"
  sleep 1
  click "$play_x" "$play_y"
  reopening() { [ "$(media_requests)" -ge 3 ]; }
  wait_until 20 reopening || fail "play did not open the broken stream anew"
  app_running || fail "the player ended while the stream reopened"
  local started ms watchdog
  started=$(date +%s%N)
  kill -TERM "$APP_PID"
  ( sleep 20; kill -KILL "$APP_PID" 2>/dev/null ) &
  watchdog=$!
  wait "$APP_PID"
  APP_EXIT=$? APP_PID=
  ms=$(( ($(date +%s%N) - started) / 1000000 ))
  kill "$watchdog" 2>/dev/null
  log "SIGTERM while the stream reopens: exit code $APP_EXIT after $ms ms"
  [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after SIGTERM, expected 0"
  [ "$ms" -le 3000 ] || fail "SIGTERM took $ms ms to end the player while a stream reopened"
}
