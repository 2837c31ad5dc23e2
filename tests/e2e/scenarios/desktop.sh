# The player among what a desktop does around it: input it has no use for,
# keyboard layout changes, the window manager, the session ending it by a
# signal, and no display at all.

# Page at (200,60) of the window; rows from y 152 on the page, 34 apart.
row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1))); }

# The play/pause disc: the control strip at ((w - 420) / 2, h - 57), its third 30-pixel cell.
PLAY_X=$((301 + 195 + 15)) PLAY_Y=$((613 + 15))

search_for() {
  click $((WX + 370)) $((WY + 28))
  key ctrl+a
  type_text "$1"
  key Return
  wait_for_rows
}

start_desktop() {
  start_display
  start_service
  start_app
  wait_for_window
  read_geometry
}

scenario_unhandled_input_keeps_it_running() {
  start_desktop
  search_for e
  mouse_move $((WX + 500)) $(( $(row_y 2) + 17 ))
  sleep 2                                   # idle: no timer runs, the loop waits on the display
  xdotool click 4; sleep 0.5
  app_running || fail "one notch of the mouse wheel ended the player"
  xdotool click 5; sleep 0.5
  app_running || fail "scrolling back ended the player"
  key Menu
  app_running || fail "the Menu key ended the player"
  setxkbmap de; sleep 0.5
  app_running || fail "a keyboard layout change ended the player"
  setxkbmap us; sleep 0.5
  local x0=$WX y0=$WY
  drag $((WX + 650)) $((WY + 30)) $((WX + 650 + 120)) $((WY + 30 + 90))
  app_running || fail "dragging the header under the window manager ended the player"
  read_geometry
  [ $((WX - x0)) -eq 120 ] && [ $((WY - y0)) -eq 90 ] ||
    fail "window moved by ($((WX - x0)),$((WY - y0))) for a drag of (120,90)"
  # Still answering: a new search lists its rows.
  search_for love
  local shot
  shot=$(screenshot after)
  expect_pixel $((WX + 228)) $(( $(row_y 1) + 5 )) "#FAFAFA" "first row of a search after all that" 8 "$shot"
}

# SIGTERM while a song plays, SIGINT while it is paused, SIGHUP with nothing
# opened: each ends the player with exit code 0 within a second.
scenario_signals_close_it_like_the_close_button() {
  start_display
  start_service
  local signal started watchdog ms
  for signal in TERM INT HUP; do
    start_app
    wait_for_window
    read_geometry
    if [ "$signal" != HUP ]; then
      search_for love
      double_click $((WX + 500)) $(( $(row_y 1) + 17 ))
      started() { grep -q '^1:' "$E2E_WORK/app.log"; }
      wait_until 10 started || fail "the first song did not start"
      sleep 1.5
      [ "$signal" = INT ] && { click $((WX + PLAY_X)) $((WY + PLAY_Y)); sleep 1; }
    fi
    app_running || fail "the player ended before SIG$signal"
    started=$(date +%s%N)
    kill -s "$signal" "$APP_PID"
    ( sleep 5; kill -KILL "$APP_PID" 2>/dev/null ) &
    watchdog=$!
    wait "$APP_PID"
    APP_EXIT=$? APP_PID=
    ms=$(( ($(date +%s%N) - started) / 1000000 ))
    kill "$watchdog" 2>/dev/null
    log "SIG$signal: exit code $APP_EXIT after $ms ms"
    [ "$APP_EXIT" -ne 137 ] || fail "SIG$signal did not end the player (killed after 5 s)"
    [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after SIG$signal, expected 0"
    [ "$ms" -le 1000 ] || fail "SIG$signal took $ms ms to end the player, more than a second"
  done
}

# Without a desktop display the player says so and fails, instead of running unseen.
scenario_no_display_is_an_error() {
  local display=31000 code   # above the numbers start_bare_display picks
  while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  [ -x "$E2E_BUILD/sonabri" ] || skip "build/sonabri is not built"
  (cd "$E2E_ROOT" && exec env -u WAYLAND_DISPLAY DISPLAY=":$display" XDG_RUNTIME_DIR="$E2E_WORK" \
     SONABRI_BACKEND=sdl timeout 10 "$E2E_BUILD/sonabri" >"$E2E_WORK/app.log" 2>&1)
  code=$?
  [ "$code" -ne 124 ] || fail "the player kept running without a display"
  [ "$code" -eq 1 ] || fail "exit code $code without a display, expected 1"
  grep -qi "display" "$E2E_WORK/app.log" || fail "nothing on stderr says the display is missing: $(cat "$E2E_WORK/app.log")"
}
