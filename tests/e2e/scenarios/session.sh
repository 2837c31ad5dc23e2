# The session kept across a restart: mode, volume, the queue and the song
# with its position come back paused; play resumes the song there. Sound goes
# into a raw file per run (mono 16-bit at 8 kHz) so "nothing sounds" and
# "it sounds again" are measured, and playerctl on a private bus reads the state.
# "love" lists three demo songs of about 19 to 20 s each.

LOVE_IDS=(7349760061554990 4011087001211964 5739011254502875)
AUDIO_RATE=8000
BAR_FILL="#FF3434"
BAR_TRACK="#CECECE"

mpris() { playerctl -p sonabri "$@" 2>&1; }
mpris_says() { local want=$1; shift; [ "$(mpris "$@")" = "$want" ]; }
expect_mpris() {
  local want=$1; shift
  wait_until 10 mpris_says "$want" "$@" || fail "playerctl $*: \"$(mpris "$@")\", expected \"$want\""
}

# The player with its sound captured into $E2E_WORK/audio-$1.raw.
start_run() {
  AUDIO_FILE="$E2E_WORK/audio-$1.raw"
  start_app SONABRI_AUDIO_SINK="audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=$AUDIO_RATE ! filesink sync=true buffer-mode=2 location=$AUDIO_FILE"
  wait_for_window
  read_geometry
  SX=$((WX + 301)) SY=$((WY + 613))   # the control strip
}

# The strip changes one hover flag per move, as a hand passes over it in many
# moves: a few moves onto the button first, so no flag is left from before.
strip_button() {
  local x=$((SX + 89 + 53 * $1 + 15)) y=$((SY + 15)) step
  for step in 3 2 1; do mouse_move $((x + step)) $((y + step)); done
  click "$x" "$y"
}
started_songs() { grep -E '^[0-9]+$' "$E2E_WORK/app.log" || true; }
last_started_is() { [ "$(started_songs | tail -n1)" = "$1" ]; }

# Loudest sample of the captured sound from `start` seconds on.
audio_peak_from() {
  python3 - "$AUDIO_FILE" "$1" "$AUDIO_RATE" <<'PY'
import array, os, sys
path, start, rate = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
if not os.path.exists(path):
    print(0); sys.exit()
with open(path, "rb") as f:
    f.seek(int(start * rate) * 2)
    samples = array.array("h", f.read())
print(max((abs(s) for s in samples), default=0))
PY
}
audio_seconds() {
  local bytes
  bytes=$(stat -c %s "$AUDIO_FILE" 2>/dev/null || echo 0)
  awk -v b="$bytes" -v r="$AUDIO_RATE" 'BEGIN { printf "%.2f", b / (r * 2) }'
}
sounding() { [ "$(audio_peak_from "$1")" -gt 1000 ]; }

# Seconds of a "playerctl position" reading, to whole tenths.
position_tenths() { awk -v p="$(mpris position)" 'BEGIN { printf "%d", p * 10 }'; }

scenario_comes_back_paused_where_it_was() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  start_display
  start_service
  start_session_bus
  start_run first
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
  double_click $((WX + 400)) $((WY + 60 + 152 + 34 + 17))
  wait_until 10 last_started_is "${LOVE_IDS[1]}" || fail "the second song did not start"
  expect_mpris Playing status

  # 顺序播放 -> 列表循环 -> 单曲循环, clicks apart so none is a double click.
  strip_button 0; sleep 0.7; strip_button 0
  expect_mpris Track loop
  expect_mpris Off shuffle
  # The speaker opens the slider; a click at its middle sets half the volume.
  mouse_move $((WX + 1022 - 262 + 141 + 8)) $((WY + 670 - 55 + 8 + 10))
  sleep 0.3
  mouse_move $((WX + 1022 - 126 + 15)) $((WY + 670 - 149 + 60))
  click $((WX + 1022 - 126 + 15)) $((WY + 670 - 149 + 50))
  expect_mpris 0.500000 volume
  # Seek to the middle of the bar, then pause there.
  click $((SX + 210)) $((SY + 38))
  seek_landed() { [ "$(position_tenths)" -gt 80 ]; }
  wait_until 10 seek_landed || fail "the click in the bar's middle left the song at $(position_tenths) tenths"
  strip_button 2
  expect_mpris Paused status
  local saved
  saved=$(position_tenths)
  log "paused at $saved tenths of a second"
  [ "$saved" -gt 80 ] && [ "$saved" -lt 130 ] || fail "the seek to the middle left the song at $saved tenths"

  click $((WX + 832 + 140 + 18)) $((WY + 15 + 18))   # the close button
  wait_for_exit 10
  [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after the close button"
  local file="$XDG_STATE_HOME/sonabri/session.json"
  [ -s "$file" ] || fail "no session file at $file"
  log "session file: $(cat "$file")"
  ls "$XDG_STATE_HOME/sonabri" | grep -vE '^session(-position)?\.json$' &&
    fail "more than the session file and its position were left"

  start_run second
  expect_mpris Paused status
  expect_mpris Track loop
  expect_mpris 0.500000 volume
  expect_mpris "Love in the Rain" metadata title
  local restored
  restored=$(position_tenths)
  [ $((restored - saved)) -ge -10 ] && [ $((restored - saved)) -le 10 ] ||
    fail "restored at $restored tenths, saved at $saved"
  local fill_end length_tenths
  length_tenths=$(( $(mpris metadata mpris:length) / 100000 ))
  # Paused: the play triangle. The fill reaches the saved share of the bar (32 + 356 * share).
  expect_pixel $((SX + 195 + 15)) $((SY + 15)) "#2E2E2E" "the strip's play triangle" 40
  fill_end=$((32 + 356 * restored / length_tenths))
  expect_pixel $((SX + fill_end - 6)) $((SY + 38)) "$BAR_FILL" "the fill before the saved position" 40
  expect_pixel $((SX + fill_end + 10)) $((SY + 38)) "$BAR_TRACK" "the track after the saved position" 40
  log "restored player bar: $(screenshot restored)"
  [ "$(started_songs | wc -l)" -eq 0 ] || fail "a song started before play: $(started_songs)"
  sleep 1
  [ "$(audio_peak_from 0)" -eq 0 ] || fail "the restored player sounded before play"

  key space
  wait_until 10 last_started_is "${LOVE_IDS[1]}" || fail "play did not open the restored song"
  expect_mpris Playing status
  wait_until 10 sounding 0 || fail "nothing sounded after play"
  local resumed
  resumed=$(position_tenths)
  log "resumed at $resumed tenths after $(audio_seconds) s of sound"
  [ $((resumed - saved)) -ge -5 ] && [ $((resumed - saved)) -le 40 ] ||
    fail "play resumed at $resumed tenths, saved at $saved"
  expect_mpris 0.500000 volume
  # The restored queue: next is the third song.
  mpris next
  wait_until 10 last_started_is "${LOVE_IDS[2]}" || fail "next did not walk the restored queue"
}

# A damaged session file is set aside with one line on stderr; the player starts fresh.
scenario_a_damaged_file_is_set_aside() {
  start_display
  mkdir -p "$XDG_STATE_HOME/sonabri"
  printf '{"version":1,"queue":[{"id":' >"$XDG_STATE_HOME/sonabri/session.json"
  start_run only
  app_running || fail "the player did not start on a damaged session file"
  ls "$XDG_STATE_HOME/sonabri" | grep -q '^session.json.bad-[0-9T]*Z$' || fail "not set aside: $(ls "$XDG_STATE_HOME/sonabri")"
  [ "$(grep -c 'session file' "$E2E_WORK/app.log")" -eq 1 ] || fail "expected one line about it: $(cat "$E2E_WORK/app.log")"
}

# The mode button's cell, as a digest of its pixels.
mode_button_look() {
  import -window root -crop 30x30+$((SX + 89))+$SY +repage -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
mode_button_looks_other_than() {
  local now seen
  now=$(mode_button_look)
  for seen in "$@"; do [ "$now" = "$seen" ] && return 1; done
  return 0
}

# playerctl changes the mode button at once; a window left maximised comes back
# maximised, and the moved window's place with it once restored.
scenario_playerctl_sets_the_mode_and_the_window_comes_back() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  start_display
  start_service
  start_session_bus
  start_run first
  mouse_move $((WX + 600)) $((WY + 300))   # off the strip: the button in its own colour
  expect_mpris None loop
  local in_order track shuffle list
  in_order=$(mode_button_look)
  mpris loop Track
  expect_mpris Track loop
  wait_until 5 mode_button_looks_other_than "$in_order" || fail "loop Track left the button as it was"
  track=$(mode_button_look)
  mpris shuffle On
  expect_mpris On shuffle
  expect_mpris Playlist loop
  wait_until 5 mode_button_looks_other_than "$in_order" "$track" || fail "shuffle On left the button as it was"
  shuffle=$(mode_button_look)
  mpris shuffle Off
  expect_mpris Playlist loop   # shuffle off goes on looping the list
  wait_until 5 mode_button_looks_other_than "$in_order" "$track" "$shuffle" || fail "shuffle Off left the button as it was"
  mpris loop None
  wait_until 5 eval '[ "$(mode_button_look)" = "$in_order" ]' || fail "loop None did not bring back the 顺序播放 picture"
  mpris shuffle On

  # Moved, then maximised, then closed.
  drag $((WX + 650)) $((WY + 30)) $((WX + 650 - 200)) $((WY + 30 - 100))
  read_geometry
  local moved_x=$WX moved_y=$WY
  click $((WX + WW - 70)) $((WY + 30))
  wait_until 5 eval 'read_geometry; [ "$WW" -gt 1500 ]' || fail "the window did not maximise"
  click $((WX + WW - 190 + 140 + 18)) $((WY + 15 + 18))
  wait_for_exit 10

  start_run second
  expect_mpris On shuffle
  [ "$WW" -gt 1500 ] || fail "the window came back at width $WW, not maximised"
  click $((WX + WW - 70)) $((WY + 30))   # restore
  wait_until 5 eval 'read_geometry; [ "$WW" -lt 1500 ]' || fail "the window did not restore"
  [ "$WX" -eq "$moved_x" ] && [ "$WY" -eq "$moved_y" ] ||
    fail "restored at ($WX,$WY), it was left at ($moved_x,$moved_y)"
}

# Pixels of a shade of grey between `low` and `high` (text's edges blend into the white).
count_grey() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 low=$6 high=$7
  convert "$image" -crop "${w}x${h}+$x+$y" -depth 8 txt:- |
    awk -v lo="$low" -v hi="$high" -F'[(),]+' 'NR > 1 && $3 == $4 && $4 == $5 && $3 >= lo && $3 <= hi { n++ } END { print n + 0 }'
}

# A queue kept from another folder: the service no longer has its songs. The
# restored song empties the bar, and MPRIS names no song; play moves on to the
# next, which cannot play either: the bar shows its title as the media controls do, says why in a grey
# line in the artist's place, and the line goes after a few seconds.
scenario_a_queue_from_another_folder_tells_one_story() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  start_display
  start_service
  start_session_bus
  start_run first
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
  double_click $((WX + 400)) $((WY + 60 + 152 + 34 + 17))
  wait_until 10 last_started_is "${LOVE_IDS[1]}" || fail "the second song did not start"
  strip_button 2
  expect_mpris Paused status
  click $((WX + 832 + 140 + 18)) $((WY + 15 + 18))   # the close button
  wait_for_exit 10
  local file="$XDG_STATE_HOME/sonabri/session.json"
  python3 - "$file" <<'PY' || fail "the session file could not be rewritten"
import json, sys
path = sys.argv[1]
s = json.load(open(path))
for k, (song, title) in enumerate(zip(s["queue"], ["夏夜的风", "夜曲", "夏夜的风 2"])):
    song["id"] += 1000  # ids the service never had
    song["title"] = title
s["songId"] = s["queue"][s["current"]]["id"]
s["deskLyrics"]["on"] = True
json.dump(s, open(path, "w"), ensure_ascii=False)
PY

  start_run second
  sleep 2   # the restored song's detail says it is gone
  local shot title_ink line_ink
  shot=$(screenshot restored)
  [ "$(count_grey "$shot" $((WX + 61)) $((WY + 618)) 152 18 0 100)" -eq 0 ] ||
    fail "the bar still shows the restored song the service lost"
  mpris metadata title >/dev/null 2>&1 && fail "MPRIS names a song while the bar is empty: $(mpris metadata title)"
  key space
  expect_mpris "夏夜的风 2" metadata title
  shot=$(screenshot failed)
  log "failed song: $shot"
  # The now-playing panel at (12, 615): the title row at y 3..21, the artist's at 23..38, x 49..201.
  title_ink=$(count_grey "$shot" $((WX + 61)) $((WY + 618)) 152 18 0 100)
  line_ink=$(count_grey "$shot" $((WX + 61)) $((WY + 638)) 152 15 140 170)
  log "title pixels $title_ink, line pixels $line_ink"
  [ "$title_ink" -gt 20 ] || fail "the bar shows no title while MPRIS names the song"
  [ "$line_ink" -gt 20 ] || fail "no grey line says why the song cannot play"
  [ "$(count_grey "$shot" $((WX + 61)) $((WY + 638)) 152 15 0 100)" -eq 0 ] ||
    fail "the artist's dark text shares the grey line's place"
  sleep 5
  shot=$(screenshot after)
  # The artist, in dark text, is back in its place.
  [ "$(count_grey "$shot" $((WX + 61)) $((WY + 638)) 152 15 0 100)" -gt 20 ] ||
    fail "the grey line is still there after its time"
}
