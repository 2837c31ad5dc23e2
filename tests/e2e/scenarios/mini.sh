# The mini player: Ctrl+M and the mini-mode caption button show a 340x52
# window of its own in place of the main window; the desktop's media controls
# and Space act in it; Ctrl+M brings the main window back where and as large
# as it was. Its close button ends the program, and the next start comes back
# in the mini player where it was left. "love" lists three demo songs.

LOVE_IDS=(7349760061554990 4011087001211964 5739011254502875)

started_songs() { grep -E '^[0-9]+$' "$E2E_WORK/app.log" || true; }
last_started_is() { [ "$(started_songs | tail -n1)" = "$1" ]; }
mpris_status_is() { [ "$(playerctl -p sonabri status 2>&1)" = "$1" ]; }

# The one window of the player on screen: MINI_WIN and its place and size MX MY MW MH.
mini_shows() {
  MINI_WIN=$(xdotool search --onlyvisible --name '^Sonabri$' | head -n1)
  [ -n "$MINI_WIN" ] || return 1
  read -r MX MY MW MH < <(window_geometry "$MINI_WIN")
  [ "$MW" = 340 ] && [ "$MH" = 52 ]
}
unmapped() { xwininfo -id "$1" | grep -q 'Map State: IsUnMapped'; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
geometry_is() { [ "$(window_geometry "$1")" = "$2" ]; }

# A screenshot of the mini player alone, three times as large, to look at.
mini_picture() {
  local shot
  shot=$(screenshot "$1") || fail "screenshot failed"
  convert "$shot" -crop "${MW}x${MH}+$MX+$MY" +repage -scale 300% "$E2E_WORK/mini-$1.png"
  [ -n "${MINI_PICTURES:-}" ] && cp "$E2E_WORK/mini-$1.png" "$MINI_PICTURES/"
  return 0
}

play_first_love_song() {
  play_first_hit love
  wait_until 10 last_started_is "${LOVE_IDS[0]}" || fail "the first song did not start"
  wait_until 10 mpris_status_is Playing || fail "playerctl reports \"$(playerctl -p sonabri status 2>&1)\""
}

scenario_ctrl_m_switches_to_the_mini_player_and_back() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  command -v xwininfo >/dev/null || skip "xwininfo is not installed (tools/install-deps)"
  start_display
  start_service
  start_session_bus
  start_app
  wait_for_window
  read_geometry
  local main=$APP_WIN before
  before=$(window_geometry "$main")
  play_first_love_song
  cover_in() { [ "$(count_colour "$(screenshot cover)" $((WX + 12)) $((WY + 615)) 43 43 "#FFFFFF")" -lt 200 ]; }
  wait_until 10 cover_in || fail "no cover in the player bar"

  key ctrl+m
  wait_until 5 mini_shows || fail "no 340x52 window after Ctrl+M (the window on screen: $MW x $MH)"
  wait_until 5 unmapped "$main" || fail "the main window still shows beside the mini player"
  [ "$MINI_WIN" != "$main" ] || fail "the main window was made small"
  mini_picture playing

  playerctl -p sonabri play-pause
  wait_until 5 mpris_status_is Paused || fail "playerctl play-pause did not pause in mini mode"
  mini_picture paused
  key space
  wait_until 5 mpris_status_is Playing || fail "Space did not play in mini mode"

  key ctrl+m
  wait_until 5 viewable "$main" || fail "Ctrl+M did not bring the main window back"
  wait_until 5 geometry_is "$main" "$before" ||
    fail "the main window came back at $(window_geometry "$main"), it was at $before"
  unmapped "$MINI_WIN" || fail "the mini player still shows beside the main window"
  key space
  wait_until 5 mpris_status_is Paused || fail "Space did not pause in the main window after the mini player"
}

scenario_mini_mode_comes_back_with_the_session() {
  command -v xwininfo >/dev/null || skip "xwininfo is not installed (tools/install-deps)"
  start_display
  start_service
  start_app
  wait_for_window
  read_geometry
  local before
  before=$(window_geometry "$APP_WIN")
  click $((WX + WW - 190 + 53)) $((WY + 15 + 18))   # the mini-mode caption button
  wait_until 5 mini_shows || fail "no 340x52 window after a click on the mini-mode button"
  # Dragged by its cover to the lower left, then closed by its own close button.
  drag $((MX + 20)) $((MY + 26)) 240 800
  wait_until 5 eval 'mini_shows && [ "$MX" = $((240 - 20)) ] && [ "$MY" = $((800 - 26)) ]' ||
    fail "the drag left the mini player at $MX,$MY"
  mini_picture idle
  click $((MX + 324)) $((MY + 26))
  wait_for_exit 10
  [ "$APP_EXIT" = 0 ] || fail "the close button ended the player with exit code $APP_EXIT"

  start_app
  wait_until 30 mini_shows || fail "the next start did not come back in the mini player"
  [ "$MX $MY" = "220 774" ] || fail "the mini player came back at $MX,$MY, it was left at 220,774"
  key ctrl+m
  wait_for_window
  [ "$(window_geometry "$APP_WIN")" = "$before" ] ||
    fail "the main window came back at $(window_geometry "$APP_WIN"), it was at $before"
}
