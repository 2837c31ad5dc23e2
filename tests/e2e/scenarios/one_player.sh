# One player per session: a second start raises the running player, hands it
# its arguments and ends with exit code 0, on the session bus or, without one,
# through the socket in $XDG_RUNTIME_DIR/sonabri/.

# The player again, with the first one's settings and the given arguments, in the
# foreground; SECOND_EXIT its exit code (124 when it still ran after 10 s).
second_start() {
  local bus=(DBUS_SESSION_BUS_ADDRESS="${BUS_PID:+$DBUS_SESSION_BUS_ADDRESS}")
  [ -n "${APP_NO_BUS_ADDRESS:-}" ] && bus=(-u DBUS_SESSION_BUS_ADDRESS)
  SECOND_EXIT=0
  (cd "$E2E_ROOT" && exec env "${bus[@]}" SONABRI_BACKEND=sdl SONABRI_API_HOST=127.0.0.1:9 \
      SONABRI_MEDIA_BASE=http://127.0.0.1:9 SONABRI_AUDIO_SINK="fakesink sync=true" \
      XDG_DATA_HOME="$E2E_WORK/data" timeout -s KILL 10 "$E2E_BUILD/sonabri" "$@") \
      >>"$E2E_WORK/second.log" 2>&1 || SECOND_EXIT=$?
}

players_shown() { xdotool search --onlyvisible --name '^Sonabri$' | wc -l; }
minimised() { xprop -id "$APP_WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
raised() { ! minimised && [ "$(xdotool getactivewindow 2>/dev/null)" = "$APP_WIN" ]; }

# The first player minimised; a second start with arguments brings it back and ends.
second_start_raises_the_first() {
  start_app
  wait_for_window Sonabri
  xdotool windowminimize "$APP_WIN"
  wait_until 5 minimised || fail "the player could not be minimised"
  second_start --subscribe https://example.org/feed.xml feed://example.org/show
  [ "$SECOND_EXIT" = 0 ] || fail "the second start ended with $SECOND_EXIT, expected 0 (see second.log)"
  wait_until 10 raised || fail "the running player was not raised ($1)"
  [ "$(players_shown)" = 1 ] || fail "$(players_shown) windows \"Sonabri\" ($1)"
  app_running || fail "the first player ended ($1)"
  grep -q 'handed over: --subscribe https://example.org/feed.xml feed://example.org/show' "$E2E_WORK/app.log" ||
    fail "the running player did not keep the arguments ($1; see app.log)"
}

scenario_a_second_start_raises_the_first_on_the_bus() {
  start_display
  start_session_bus
  second_start_raises_the_first "on the bus"
}

scenario_a_second_start_raises_the_first_without_a_bus() {
  start_display
  unset DBUS_SESSION_BUS_ADDRESS
  APP_NO_BUS_ADDRESS=1 second_start_raises_the_first "without a bus"
}

# True while the process runs (an exited child not yet waited for counts as ended).
running() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]; }

# Two starts at the same moment: one of them ends with exit code 0, the other
# is the one player, with one window.
scenario_two_starts_at_once_make_one_player() {
  start_display
  start_session_bus
  start_app
  (cd "$E2E_ROOT" && exec env SONABRI_BACKEND=sdl SONABRI_API_HOST=127.0.0.1:9 SONABRI_MEDIA_BASE=http://127.0.0.1:9 \
      SONABRI_AUDIO_SINK="fakesink sync=true" XDG_DATA_HOME="$E2E_WORK/data" "$E2E_BUILD/sonabri") \
      >"$E2E_WORK/second.log" 2>&1 &
  local other=$! ended stays code=0
  one_ended() { ! running "$APP_PID" || ! running "$other"; }
  wait_until 15 one_ended || { kill "$other"; fail "both starts still run: two players"; }
  if running "$APP_PID"; then ended=$other stays=$APP_PID; else ended=$APP_PID stays=$other; fi
  wait "$ended" || code=$?
  [ "$code" = 0 ] || { kill "$stays"; fail "the start that ended did so with $code, expected 0"; }
  running "$stays" || fail "no player runs after two starts at once"
  APP_PID=$stays
  wait_for_window Sonabri
  [ "$(players_shown)" = 1 ] || fail "$(players_shown) windows \"Sonabri\" after two starts at once"
}
