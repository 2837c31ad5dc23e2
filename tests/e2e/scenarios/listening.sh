# Listening as a new user does, on a desktop as real as this machine allows:
# openbox, a private session bus driven by playerctl, and the sound measured on
# a PulseAudio null sink. "love" lists three demo songs of about 19 to 20 s.

start_listening() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  start_display
  start_session_bus
  start_sound
  start_service
  start_app
  wait_for_window
  read_geometry
  SX=$((WX + 301)) SY=$((WY + 613))   # the control strip
}

mpris() { playerctl -p sonabri "$@" 2>/dev/null; }
mpris_says() { local want=$1; shift; [ "$(mpris "$@")" = "$want" ]; }
expect_mpris() {
  local want=$1; shift
  wait_until 10 mpris_says "$want" "$@" || fail "playerctl $*: \"$(mpris "$@")\", expected \"$want\""
}
position_at_least() { awk -v p="$(mpris position)" -v want="$1" 'BEGIN { exit !(p != "" && p >= want) }'; }
position_below() { awk -v p="$(mpris position)" -v want="$1" 'BEGIN { exit !(p != "" && p < want) }'; }

# True when a is at most `percent` per cent of b.
at_most_percent() { awk -v a="$1" -v b="$2" -v p="$3" 'BEGIN { exit !(a * 100 <= b * p) }'; }

# The song plays on from a seek: the position passes `from + 2` s within a few
# seconds (it does not cycle back) and the sink hears the song meanwhile.
expect_plays_on_from() {
  local from=$1 what=$2 level
  level=$(sink_level 1.5)
  wait_until 8 position_at_least "$(awk -v f="$from" 'BEGIN { print f + 2 }')" ||
    fail "$what: the position is $(mpris position) s, it did not pass $from + 2 s"
  [ "$level" -gt 200 ] || fail "$what: the sink heard nothing after the seek (level $level)"
}

scenario_volume_and_mute_hold_across_songs() {
  start_listening
  play_first_hit love
  expect_mpris Playing status
  local first_title full low
  first_title=$(mpris metadata title)
  full=$(sink_level 2)
  [ "$full" -gt 300 ] || fail "no sound at full volume (level $full)"
  mpris volume 0.4
  expect_mpris 0.400000 volume
  sleep 0.5
  low=$(sink_level 2)
  log "levels at 1.0: $full, at 0.4: $low"
  at_most_percent "$low" "$full" 70 || fail "volume 0.4 is not quieter (levels $low and $full)"

  # Next from the desktop: the same volume, heard on the sink.
  mpris next
  wait_until 10 eval '[ "$(mpris metadata title)" != "$first_title" ]' || fail "next started no other song"
  expect_mpris Playing status
  expect_mpris 0.400000 volume
  sleep 0.5
  local next_low next_full
  next_low=$(sink_level 2)
  mpris volume 1.0
  expect_mpris 1.000000 volume
  sleep 0.5
  next_full=$(sink_level 2)
  log "next song, levels at 0.4: $next_low, at 1.0: $next_full"
  at_most_percent "$next_low" "$next_full" 70 || fail "the next song played at full volume (levels $next_low and $next_full)"

  # Mute, then a double click on another row: still muted, nothing heard.
  click $((WX + 760 + 150)) $((WY + 617 + 15))
  expect_mpris 0.000000 volume
  local muted_title
  muted_title=$(mpris metadata title)
  double_click $((WX + 400)) $((WY + 60 + 152 + 34 * 2 + 17))
  wait_until 10 eval '[ "$(mpris metadata title)" != "$muted_title" ]' || fail "the double click started no other song"
  expect_mpris Playing status
  expect_mpris 0.000000 volume
  local muted
  muted=$(sink_level 2)
  [ "$muted" -le 5 ] || fail "the sink heard the new song while muted (level $muted)"
}

scenario_a_backward_seek_plays_on() {
  start_listening
  play_first_hit coffee
  expect_mpris Playing status
  mpris position 0
  wait_until 20 position_at_least 12 || fail "the song did not reach 12 s (position $(mpris position))"
  mpris position 2
  wait_until 5 position_below 5 || fail "a seek back to 2 s left the position at $(mpris position)"
  expect_plays_on_from 2 "back to 2 s after 12 s"

  # Seeks in a row, back and forth, then some while paused.
  local target
  for target in 10 1 6 0.5; do
    mpris position "$target"
    sleep 0.3
  done
  expect_plays_on_from 0.5 "four seeks in a row"
  mpris pause
  expect_mpris Paused status
  mpris position 8
  mpris position 1
  sleep 0.5
  mpris play
  expect_mpris Playing status
  expect_plays_on_from 1 "two seeks while paused"
}

# The colour of the next button's glyph centre: red while lit by the pointer.
next_button_lit() { colour_near "$(pixel_at $((SX + 89 + 53 * 3 + 15)) $((SY + 15)))" "#EC4141" 60; }

scenario_hover_and_tooltips_leave_with_the_pointer() {
  start_listening
  play_first_hit love
  expect_mpris Playing status
  # 下一曲's tooltip comes while the pointer rests on it, and goes when the
  # pointer leaves the strip upwards into the page.
  mouse_move $((SX + 89 + 53 * 3 + 14)) $((SY + 14))
  mouse_move $((SX + 89 + 53 * 3 + 15)) $((SY + 15))
  wait_until 5 tooltip_shown || fail "no tooltip over 下一曲"
  mouse_move $((WX + 600)) $((WY + 300))
  wait_until 3 eval '! tooltip_shown' || fail "the 下一曲 tooltip stayed after the pointer left"
  wait_until 3 eval '! next_button_lit' || fail "下一曲 stayed lit after the pointer left"

  # From the play/pause button straight to next: the click is next's.
  local title
  title=$(mpris metadata title)
  mouse_move $((SX + 89 + 53 * 2 + 15)) $((SY + 15))
  sleep 0.3
  xdotool mousemove $((SX + 89 + 53 * 3 + 15)) $((SY + 15)) click 1
  wait_until 10 eval '[ "$(mpris metadata title)" != "$title" ]' || fail "the click on 下一曲 started no other song"
  expect_mpris Playing status

  # A tooltip shown when the strip's window is hidden goes with it.
  mouse_move $((WX + 600)) $((WY + 300))
  mouse_move $((SX + 89 + 53 * 3 + 14)) $((SY + 14))
  mouse_move $((SX + 89 + 53 * 3 + 15)) $((SY + 15))
  wait_until 5 tooltip_shown || fail "no tooltip over 下一曲 the second time"
  key ctrl+m
  wait_until 5 eval '! tooltip_shown' || fail "the tooltip stayed over the mini player"
}
