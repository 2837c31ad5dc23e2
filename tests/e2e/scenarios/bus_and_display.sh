# The session around the player going wrong: a session bus that is frozen or
# missing, and the X display going away under it, as at logout.

row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1))); }

# Searches "love" and double-clicks the first row; waits for the song to start.
play_a_song() {
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
  double_click $((WX + 500)) $(( $(row_y 1) + 17 ))
  song_started() { grep -qE '^[0-9]+' "$E2E_WORK/app.log"; }
  wait_until 15 song_started || fail "no song started"
}

# Milliseconds from the player's start until its window is shown, or a failure after 5 s.
window_within_5s() {
  local started=$(date +%s%N)
  start_app
  wait_for_window Sonabri 5
  log "window after $(( ($(date +%s%N) - started) / 1000000 - 500 )) ms ($1)"
}

# SIGTERM ends the player with exit code 0 within 3 s.
sigterm_ends_it() {
  local started=$(date +%s%N) ms
  kill -TERM "$APP_PID"
  wait_for_exit 3
  ms=$(( ($(date +%s%N) - started) / 1000000 ))
  log "SIGTERM ($1): exit code $APP_EXIT after $ms ms"
  [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after SIGTERM ($1), expected 0"
}

bus_owner_is_player() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.sonabri | grep -q 'boolean true'
}

# Processes whose environment holds this scenario's DISPLAY: what the player
# started and left behind (an autolaunched bus lives on as a daemon of its own).
session_processes_of_this_display() {
  local pid
  for pid in $(pgrep -x dbus-daemon; pgrep -x dbus-launch); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
}

# A bus daemon stopped by SIGSTOP answers nothing, though its socket still
# takes connections: the window still appears at once, and SIGTERM still ends it.
scenario_window_appears_with_a_stopped_bus() {
  command -v dbus-send >/dev/null || skip "dbus-send is not installed"
  start_display
  start_session_bus
  kill -STOP "$BUS_PID"
  window_within_5s "bus stopped"
  app_running || fail "the player ended with the bus stopped"
  sigterm_ends_it "bus stopped"
}

# With no session bus named the player starts none (libdbus and GIO would
# autolaunch one through dbus-launch, left running after the player ends).
scenario_window_appears_without_a_bus() {
  command -v dbus-launch >/dev/null || skip "dbus-launch is not installed (dbus-x11, tools/install-deps)"
  start_display
  unset DBUS_SESSION_BUS_ADDRESS
  APP_NO_BUS_ADDRESS=1 window_within_5s "no bus address"
  sleep 1   # the media controls start after the first paint: give them their chance to misbehave
  local started
  started=$(session_processes_of_this_display)
  [ -z "$started" ] || { kill $started; fail "the player started a session bus: $(ps -o pid,args -p $started)"; }
  sigterm_ends_it "no bus address"
}

# The bus freezes while a song plays: ending the player does not wait for it.
scenario_sigterm_with_a_frozen_bus_while_playing() {
  command -v dbus-send >/dev/null || skip "dbus-send is not installed"
  start_display
  start_service
  start_session_bus
  start_app
  wait_for_window
  read_geometry
  wait_until 10 bus_owner_is_player || fail "the player never took its name on the bus"
  play_a_song
  sleep 1
  kill -STOP "$BUS_PID"
  sleep 0.5   # state changes queue up for the frozen bus
  sigterm_ends_it "bus frozen while playing"
}

# The X server going away under a playing player (logout: the server ends and
# a SIGHUP follows) ends it once: exit code 1, its own message naming the
# display, no crash. Twenty tries: the fault was a race.
scenario_losing_the_display_ends_it_once() {
  local try tries=${DISPLAY_LOSS_TRIES:-20} messages
  start_service
  for try in $(seq 1 "$tries"); do
    start_display
    start_app
    wait_for_window
    read_geometry
    play_a_song
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    kill -HUP "$APP_PID" 2>/dev/null
    wait_for_exit 10
    cp "$E2E_WORK/app.log" "$E2E_WORK/app-$try.log"
    kill "$WM_PID" 2>/dev/null; wait "$WM_PID" 2>/dev/null; XVFB_PID= WM_PID=
    log "try $try: exit code $APP_EXIT"
    ! grep -E "AddressSanitizer|double free|corrupted|Segmentation" "$E2E_WORK/app.log" ||
      fail "try $try: the player crashed as the display went (see app-$try.log)"
    [ "$APP_EXIT" -eq 1 ] || fail "try $try: exit code $APP_EXIT when the display went, expected 1"
    messages=$(grep -c "^sonabri: .*display" "$E2E_WORK/app.log")
    [ "$messages" -eq 1 ] ||
      fail "try $try: $messages messages of the player about the display, expected 1: $(cat "$E2E_WORK/app.log")"
  done
}

# A window destroyed by another program (xkill, xdotool windowclose, a crashed
# window manager) ends the player as a lost display does: one message, the
# session saved, exit code 1, and no abort from threads left running.
scenario_a_destroyed_window_ends_it_once() {
  local kept="$XDG_STATE_HOME/sonabri" messages
  start_service
  start_display
  start_session_bus
  start_app
  wait_for_window
  read_geometry
  play_a_song
  sleep 1
  touch "$E2E_WORK/before-close"
  sleep 1
  xdotool windowclose "$APP_WIN"
  wait_for_exit 10
  log "exit code $APP_EXIT"
  ! grep -E "terminate called|AddressSanitizer|Segmentation|Aborted" "$E2E_WORK/app.log" ||
    fail "the player aborted as its window was destroyed: $(cat "$E2E_WORK/app.log")"
  [ "$APP_EXIT" -eq 1 ] || fail "exit code $APP_EXIT when its window was destroyed, expected 1"
  messages=$(grep -c "^sonabri: " "$E2E_WORK/app.log")
  [ "$messages" -eq 1 ] ||
    fail "$messages messages of the player as its window was destroyed, expected 1: $(cat "$E2E_WORK/app.log")"
  # The song's place at least is written (beside the session when only it moved).
  [ -n "$(find "$kept" -name 'session*' -newer "$E2E_WORK/before-close")" ] ||
    fail "the session was not saved as the window was destroyed: $(ls -l --full-time "$kept")"
}
