# Playing on through a list, and the desktop's media controls: the strip's
# previous and next buttons, a song that ends starting the next one, and
# playerctl on a private session bus agreeing with what the window shows.
# "love" lists three demo songs of about 19 to 20 s each.

LOVE_IDS=(7349760061554990 4011087001211964 5739011254502875)
LOVE_TITLES=("Endless Love Song" "Love in the Rain" "Love Letters")

start_queue() {
  start_display
  start_service
  [ "${1:-}" = bus ] && start_session_bus
  start_app
  wait_for_window
  read_geometry
  SX=$((WX + 301)) SY=$((WY + 613))   # the control strip
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
}

double_click_row() { double_click $((WX + 400)) $((WY + 60 + 152 + 34 * ($1 - 1) + 17)); }
strip_button() { click $((SX + 89 + 53 * $1 + 15)) $((SY + 15)); }

# The song ids the player traced as started, one a line.
started_songs() { grep -E '^[0-9]+$' "$E2E_WORK/app.log" || true; }
last_started() { started_songs | tail -n1; }
last_started_is() { [ "$(last_started)" = "$1" ]; }
expect_started() {
  wait_until 10 last_started_is "$1" || fail "$2: the last song started is $(last_started), expected $1"
}

# The play/pause button draws two bars while playing and a triangle otherwise.
strip_shows_pause_bars() {
  local shot
  shot=$(screenshot strip)
  colour_near "$(pixel_at $((SX + 195 + 19)) $((SY + 10)) "$shot")" "#2E2E2E" 40 &&
    colour_near "$(pixel_at $((SX + 195 + 15)) $((SY + 15)) "$shot")" "#F5F5F5" 40
}
strip_shows_play_triangle() {
  local shot
  shot=$(screenshot strip)
  colour_near "$(pixel_at $((SX + 195 + 15)) $((SY + 15)) "$shot")" "#2E2E2E" 40 &&
    colour_near "$(pixel_at $((SX + 195 + 19)) $((SY + 10)) "$shot")" "#F5F5F5" 40
}

scenario_previous_and_next_walk_the_list() {
  start_queue
  double_click_row 2
  expect_started "${LOVE_IDS[1]}" "double click on row 2"
  strip_button 3
  expect_started "${LOVE_IDS[2]}" "next"
  strip_button 3
  sleep 1
  [ "$(started_songs | wc -l)" -eq 2 ] || fail "next on the last song started another: $(started_songs | tr '\n' ' ')"
  strip_button 1
  expect_started "${LOVE_IDS[1]}" "previous"
  strip_button 1
  expect_started "${LOVE_IDS[0]}" "previous"
  grep -q "^2:${LOVE_IDS[1]}\$" "$E2E_WORK/app.log" || fail "the double click's row line is missing"
  [ "$(grep -c ':' "$E2E_WORK/app.log")" -eq 1 ] || fail "the buttons wrote row lines: $(cat "$E2E_WORK/app.log")"
  wait_until 5 strip_shows_pause_bars || fail "the strip does not show the pause bars while playing"
}

# A checksum of the strip's rectangle x,y,w,h (strip coordinates) in a PNG.
strip_sum() { convert "$1" -crop "${4}x${5}+$((SX + $2))+$((SY + $3))" -depth 8 rgb:- | md5sum | cut -c1-32; }
# The elapsed time reads as the total when their two text boxes look the same.
times_at_end() {
  local shot
  shot=$(screenshot times)
  [ "$(strip_sum "$shot" 0 33 27 10)" = "$(strip_sum "$shot" $((420 - 27)) 33 27 10)" ]
}

# Seeks to about 0.1 s before the end (the seek hot area ends at x 390), then
# leaves the bar over the strip, so the bar drops its knob.
seek_to_the_end() { click $((SX + 388)) $((SY + 38)); mouse_move $((SX + 10)) $((SY + 20)); }

scenario_an_ended_song_starts_the_next_and_the_last_stops_at_its_end() {
  start_queue
  double_click_row 2
  expect_started "${LOVE_IDS[1]}" "double click on row 2"
  wait_until 10 strip_shows_pause_bars || fail "the song on row 2 does not show as playing"
  seek_to_the_end
  expect_started "${LOVE_IDS[2]}" "the end of the song on row 2"
  wait_until 5 strip_shows_pause_bars || fail "the next song does not show as playing"
  sleep 1.5
  times_at_end && fail "the next song started at its end"
  seek_to_the_end
  wait_until 5 strip_shows_play_triangle || fail "the strip still shows the pause bars after the last song"
  wait_until 3 times_at_end || fail "the elapsed time does not read as the total after the last song"
  local before after
  before=$(strip_sum "$(screenshot before)" 0 33 420 10)
  sleep 1.5
  after=$(strip_sum "$(screenshot after)" 0 33 420 10)
  [ "$before" = "$after" ] || fail "the times or the bar moved after the last song ended"
  [ "$(started_songs | wc -l)" -eq 2 ] || fail "songs started after the last: $(started_songs | tr '\n' ' ')"
}

mpris() { playerctl -p sonabri "$@" 2>&1; }
mpris_says() { local want=$1; shift; [ "$(mpris "$@")" = "$want" ]; }
expect_mpris() {
  local want=$1; shift
  wait_until 5 mpris_says "$want" "$@" || fail "playerctl $*: \"$(mpris "$@")\", expected \"$want\""
}

# True while the speaker shows the cross of a muted stream.
speaker_crossed() {
  colour_near "$(pixel_at $((WX + 760 + 141 + 16)) $((WY + 617 + 8 + 11)))" "#333333" 80
}

scenario_playerctl_agrees_with_the_window() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  start_queue bus
  expect_mpris Stopped status
  double_click_row 1
  expect_started "${LOVE_IDS[0]}" "double click on row 1"
  expect_mpris Playing status
  expect_mpris "${LOVE_TITLES[0]}" metadata title
  expect_mpris "Amber Lane" metadata artist
  expect_mpris "Duets" metadata album
  expect_mpris "'/org/sonabri/Sonabri/track/${LOVE_IDS[0]}'" metadata mpris:trackid
  local length
  length=$(mpris metadata mpris:length)
  [ "$length" -gt 18000000 ] && [ "$length" -lt 20000000 ] || fail "mpris:length $length, expected about 19 s"
  mpris metadata mpris:artUrl | grep -q "^http://$SONABRI_API_HOST/" || fail "no cover address: $(mpris metadata mpris:artUrl)"

  mpris play-pause
  expect_mpris Paused status
  wait_until 5 strip_shows_play_triangle || fail "paused from the desktop, the strip still shows the pause bars"
  mpris play-pause
  expect_mpris Playing status
  wait_until 5 strip_shows_pause_bars || fail "played from the desktop, the strip still shows the play triangle"

  mpris next
  expect_started "${LOVE_IDS[1]}" "playerctl next"
  expect_mpris "${LOVE_TITLES[1]}" metadata title
  mpris previous
  expect_started "${LOVE_IDS[0]}" "playerctl previous"
  expect_mpris "${LOVE_TITLES[0]}" metadata title

  # Volume: the window's level, and the speaker's cross at 0. Each new song
  # starts at the device's full volume, so this comes before the song can end.
  expect_mpris 1.000000 volume
  mpris volume 0.4
  expect_mpris 0.400000 volume
  speaker_crossed && fail "the speaker shows a cross at volume 0.4"
  mpris volume 0
  wait_until 5 speaker_crossed || fail "no cross beside the speaker at volume 0"
  expect_mpris 0.000000 volume
  click $((WX + 760 + 150)) $((WY + 617 + 15))   # the speaker brings back the level before
  expect_mpris 0.400000 volume
  # Position: a jump to 5 s fills about a quarter of the bar (356 pixels for about 19 s).
  mpris position 5
  position_after_jump() { awk -v p="$(mpris position)" 'BEGIN { exit !(p >= 5 && p < 7) }'; }
  wait_until 5 position_after_jump || fail "position $(mpris position) after a jump to 5 s"
  mouse_move $((WX + 600)) $((WY + 400))
  bar_after_jump() {
    colour_near "$(pixel_at $((SX + 32 + 80)) $((SY + 38)))" "#FF3434" 0 &&
      colour_near "$(pixel_at $((SX + 32 + 200)) $((SY + 38)))" "#CECECE" 0
  }
  wait_until 5 bar_after_jump || fail "bar after a jump to 5 s: $(pixel_at $((SX + 32 + 80)) $((SY + 38))) at 80," \
    "$(pixel_at $((SX + 32 + 200)) $((SY + 38))) at 200, expected #FF3434 and #CECECE"

  mpris stop
  expect_mpris Stopped status
  app_running || fail "the player ended"
}

scenario_without_a_session_bus_the_player_plays_on() {
  start_queue
  double_click_row 1
  expect_started "${LOVE_IDS[0]}" "double click without a session bus"
  wait_until 5 strip_shows_pause_bars || fail "no pause bars without a session bus"
}
