# The queue panel: the playlist icon opens it over the page, a double click
# on a queued song plays it (as the desktop's media controls report), Escape
# closes it. "love" lists three demo songs.

LOVE_IDS=(7349760061554990 4011087001211964 5739011254502875)

panel_x() { echo $((WX + 602)); }   # the panel's left edge, 420 px from the right
panel_row_y() { echo $((WY + 60 + 56 + 34 * ($1 - 1) + 17)); }
playlist_icon() { click $((WX + 760 + 230)) $((WY + 617 + 19)); }
# A checksum of the panel's place, to tell the panel from the page beneath.
panel_sum() { convert "$1" -crop "420x300+$(panel_x)+$((WY + 60))" -depth 8 rgb:- | md5sum | cut -c1-32; }

started_songs() { grep -E '^[0-9]+$' "$E2E_WORK/app.log" || true; }
last_started_is() { [ "$(started_songs | tail -n1)" = "$1" ]; }
mpris_title_is() { [ "$(playerctl -p sonabri metadata title 2>&1)" = "$1" ]; }

scenario_double_click_in_the_panel_plays_the_third_song() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  start_display
  start_service
  start_session_bus
  start_app
  wait_for_window
  read_geometry
  play_first_hit love
  wait_until 10 last_started_is "${LOVE_IDS[0]}" || fail "the first song did not start"
  local closed opened
  closed=$(panel_sum "$(screenshot closed)")
  playlist_icon
  opened=$(panel_sum "$(screenshot queue-panel)")
  [ "$closed" != "$opened" ] || fail "the playlist icon did not open the panel"
  double_click $(($(panel_x) + 200)) "$(panel_row_y 3)"
  wait_until 10 last_started_is "${LOVE_IDS[2]}" || fail "the third queued song did not start: $(started_songs | tr '\n' ' ')"
  wait_until 5 mpris_title_is "Love Letters" || fail "playerctl reports \"$(playerctl -p sonabri metadata title 2>&1)\""
  screenshot queue-panel-third >/dev/null
  key Escape
  wait_until 5 eval '[ "$(panel_sum "$(screenshot escaped)")" = "$closed" ]' || fail "Escape did not close the panel"
}

# The "+" of "播放全部" queues the listed songs, nothing starts, and a note shows.
scenario_plus_queues_the_list_without_playing() {
  start_display
  start_service
  start_app
  wait_for_window
  read_geometry
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
  local before
  before=$(screenshot before)
  click $((WX + 200 + 28 + 121)) $((WY + 60 + 68 + 17))
  local note
  note=$(screenshot note)
  # The note's dark face at the page's middle, where the page is white before.
  colour_near "$(pixel_at $((WX + 200 + 411)) $((WY + 60 + 271 - 18)) "$before")" "#FFFFFF" 10 || fail "the page's middle is not white"
  colour_near "$(pixel_at $((WX + 200 + 411 - 80)) $((WY + 60 + 271 - 12)) "$note")" "#3C3C3C" 30 || fail "no note over the page"
  [ -z "$(started_songs)" ] || fail "the + started a song: $(started_songs | tr '\n' ' ')"
  playlist_icon
  local queued
  queued=$(screenshot queued)
  [ "$(panel_sum "$queued")" != "$(panel_sum "$note")" ] || fail "the playlist icon did not open the panel"
}
