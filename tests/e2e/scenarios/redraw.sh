# The main window drawn whole whenever it comes back on screen under openbox:
# back from the mini player it started in, at a larger size the session kept,
# and after a resize or a restore from the task bar.

ACCENT_RED="#EC4141"

# Every pixel of the header's top rows is red across the window's whole width.
header_across() {
  local shot red
  shot=$(screenshot "$1") || fail "screenshot failed"
  red=$(count_colour "$shot" "$WX" $((WY + 2)) "$WW" 8 "$ACCENT_RED")
  [ "$red" -eq $((WW * 8)) ] ||
    fail "$1: the header is red over $red of $((WW * 8)) pixels of its top rows (see $shot)"
}

# No black pixel inside the window: nothing is left unpainted.
nothing_black() {
  local shot black
  shot=$(screenshot "$1") || fail "screenshot failed"
  black=$(count_colour "$shot" "$WX" "$WY" "$WW" "$WH" "#000000")
  [ "$black" -eq 0 ] || fail "$1: $black black pixels in the window (see $shot)"
}

mini_shows() {
  MINI_WIN=$(xdotool search --onlyvisible --name '^Sonabri$' | head -n1)
  [ -n "$MINI_WIN" ] || return 1
  read -r MX MY MW MH < <(window_geometry "$MINI_WIN")
  [ "$MW" = 340 ] && [ "$MH" = 52 ]
}

scenario_back_from_the_mini_player_it_started_in() {
  start_display
  start_app
  wait_for_window
  read_geometry
  click $((WX + WW - 190 + 53)) $((WY + 15 + 18))   # the mini-mode caption button
  wait_until 5 mini_shows || fail "no mini player after a click on the mini-mode button"
  click $((MX + 324)) $((MY + 26))                  # its close button: the session keeps mini mode
  wait_for_exit 10
  start_app
  wait_until 30 mini_shows || fail "the next start did not come back in the mini player"
  key ctrl+m
  wait_for_window
  read_geometry
  header_across "back from the mini player"
  nothing_black "back from the mini player"
}

scenario_a_larger_kept_size_is_laid_out_at_start() {
  start_display
  start_app
  wait_for_window
  read_geometry
  drag $((WX + WW - 3)) $((WY + WH - 3)) $((WX + WW + 297)) $((WY + WH + 147))
  wait_until 5 eval 'read_geometry; [ "$WW" -gt 1300 ]' || fail "the corner did not resize the window: ${WW}x$WH"
  local size="${WW}x$WH"
  stop_app
  start_app
  wait_for_window
  read_geometry
  [ "${WW}x$WH" = "$size" ] || fail "the window came back at ${WW}x$WH, it was left at $size"
  header_across "started at the kept size"
  nothing_black "started at the kept size"
}

scenario_resized_and_restored_it_is_drawn_whole() {
  start_display
  start_app
  wait_for_window
  read_geometry
  drag $((WX + WW - 3)) $((WY + WH - 3)) $((WX + WW + 277)) $((WY + WH + 127)) 20
  sleep 0.5
  read_geometry
  nothing_black "resized"
  xdotool windowminimize "$APP_WIN"
  sleep 1
  xdotool windowactivate "$APP_WIN"
  wait_until 5 eval 'xwininfo -id "$APP_WIN" | grep -q IsViewable' || fail "the window did not come back"
  sleep 0.5
  read_geometry
  nothing_black "restored"
}
