# The player bar while a demo song plays: elapsed time, seeking, the cover and
# texts of the song, and the speaker silencing the sound. The sound goes into a
# raw file (mono 16-bit at 8 kHz, written in real time) so silence can be measured.

BAR_FILL="#FF3434"
BAR_TRACK="#CECECE"
AUDIO_RATE=8000

# Starts service and player with the sound captured into $E2E_WORK/audio.raw.
start_player_bar() {
  start_display
  start_service
  AUDIO_FILE="$E2E_WORK/audio.raw"
  export SONABRI_AUDIO_SINK="audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=$AUDIO_RATE ! filesink sync=true buffer-mode=2 location=$AUDIO_FILE"
  start_app
  wait_for_window
  read_geometry
}

# Seconds of sound written so far.
audio_seconds() {
  local bytes
  bytes=$(stat -c %s "$AUDIO_FILE" 2>/dev/null || echo 0)
  awk -v b="$bytes" -v r="$AUDIO_RATE" 'BEGIN { printf "%.2f", b / (r * 2) }'
}

# Prints a + b for decimal a and b.
add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }

# Loudest sample between two times (seconds) of the captured sound.
audio_peak() {
  python3 - "$AUDIO_FILE" "$1" "$2" "$AUDIO_RATE" <<'PY'
import array, sys
path, start, end, rate = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
with open(path, "rb") as f:
    f.seek(int(start * rate) * 2)
    samples = array.array("h", f.read(max(0, int((end - start) * rate)) * 2))
print(max((abs(s) for s in samples), default=0))
PY
}

# Logs the loudest sample of every quarter second captured.
audio_timeline() {
  python3 - "$AUDIO_FILE" "$AUDIO_RATE" <<'PY' >&2
import array, sys
data, step = array.array("h", open(sys.argv[1], "rb").read()), int(sys.argv[2]) // 4
print(" ".join("%.2f:%d" % (i / int(sys.argv[2]), max(map(abs, data[i:i + step])))
               for i in range(0, len(data), step)))
PY
}

# A checksum of the screen rectangle x,y,w,h.
region_sum() {
  local shot
  shot=$(screenshot region)
  convert "$shot" -crop "${3}x${4}+$1+$2" -depth 8 rgb:- | md5sum | cut -c1-32
}

scenario_song_shows_and_time_advances() {
  start_player_bar
  play_first_hit coffee
  wait_until 10 test -s "$AUDIO_FILE" || fail "no sound after the double click"
  # Now playing at (12, 615): the cover fills the 43-pixel square, the texts follow.
  local shot px=$((WX + 12)) py=$((WY + 615)) cover_white title_ink artist_ink
  cover_shown() {
    shot=$(screenshot playing)
    cover_white=$(count_colour "$shot" "$px" "$py" 43 43 "#FFFFFF")
    [ "$cover_white" -lt 200 ]
  }
  wait_until 10 cover_shown || fail "no cover: $cover_white white pixels in the cover square"
  title_ink=$(convert "$shot" -crop "152x18+$((px + 49))+$((py + 3))" -depth 8 txt:- | awk 'NR > 1' |
              grep -cv '#FFFFFF' || true)
  artist_ink=$(convert "$shot" -crop "152x15+$((px + 49))+$((py + 23))" -depth 8 txt:- | awk 'NR > 1' |
               grep -cv '#FFFFFF' || true)
  [ "$title_ink" -ge 30 ] || fail "no title beside the cover ($title_ink dark pixels)"
  [ "$artist_ink" -ge 30 ] || fail "no artist below the title ($artist_ink dark pixels)"

  # The elapsed time (left of the progress bar) changes every second.
  local sx=$((WX + 301)) sy=$((WY + 613)) first second
  first=$(region_sum "$sx" $((sy + 33)) 27 10)
  clock_moved() { [ "$(region_sum "$sx" $((sy + 33)) 27 10)" != "$first" ]; }
  wait_until 5 clock_moved || fail "the elapsed time did not change within 5 s"

  # A click in the middle of the bar jumps to half the song: the fill reaches past x 32 + 150.
  # Before it, as first shown: a loaded machine can take the song past half while probing.
  expect_pixel $((sx + 32 + 150)) $((sy + 38)) "$BAR_TRACK" "bar before the seek" 0 "$shot"
  click $((sx + 210)) $((sy + 38))
  mouse_move $((WX + 600)) $((WY + 400))
  expect_pixel $((sx + 32 + 150)) $((sy + 38)) "$BAR_FILL" "bar after a click in its middle"
  screenshot after-seek >/dev/null
}

# True while the speaker shows the cross of a muted stream.
speaker_crossed() {
  colour_near "$(pixel_at $((WX + 760 + 141 + 16)) $((WY + 617 + 8 + 11)))" "#333333" 80
}

scenario_speaker_silences_and_restores_the_sound() {
  start_player_bar
  play_first_hit coffee
  wait_until 10 test -s "$AUDIO_FILE" || fail "no sound after the double click"
  sleep 2
  local speaker_x=$((WX + 760 + 150)) speaker_y=$((WY + 617 + 15)) clicked_at muted_at unmuted_at end
  # Sound is measured before the click: on a loaded machine the cross may show seconds after it.
  clicked_at=$(audio_seconds)
  click "$speaker_x" "$speaker_y"
  # The cross is drawn once the player has handled the click: time the sound from there.
  wait_until 5 speaker_crossed || fail "no cross beside the speaker after clicking it"
  muted_at=$(audio_seconds)
  # The volume panel opened over the speaker while it was hovered.
  expect_pixel $((WX + 896)) $((WY + 521 + 50)) "#E5E5E5" "volume panel frame above the speaker"
  sleep 2.5
  mouse_move $((speaker_x + 1)) "$speaker_y"   # a move the pointer really makes
  # Silence must last at least until this second click.
  unmuted_at=$(audio_seconds)
  click "$speaker_x" "$speaker_y"
  wait_until 5 eval '! speaker_crossed' || fail "the cross stayed after clicking the speaker again"
  sleep 2.5
  end=$(audio_seconds)
  log "muted at ${muted_at}s, restored at ${unmuted_at}s, captured ${end}s"
  local before during after
  before=$(audio_peak "$(add "$clicked_at" -1.5)" "$(add "$clicked_at" -0.5)")
  during=$(audio_peak "$(add "$muted_at" +0.3)" "$(add "$unmuted_at" -0.2)")
  after=$(audio_peak "$(add "$unmuted_at" +1.5)" "$(add "$end" -0.2)")
  log "peaks: before $before, muted $during, after $after"
  [ "$before" -gt 300 ] || fail "no sound before muting (peak $before)"
  [ "$during" -le 2 ] || { audio_timeline; fail "sound while muted (peak $during)"; }
  [ "$after" -gt 300 ] || fail "no sound after restoring (peak $after)"
}

scenario_volume_panel_over_a_playing_song() {
  start_player_bar
  play_first_hit coffee
  wait_until 10 test -s "$AUDIO_FILE" || fail "no sound after the double click"
  sleep 1.5
  # Up from the speaker into the slider: it stays open.
  mouse_move $((WX + 760 + 150)) $((WY + 617 + 15))
  sleep 0.2
  mouse_move $((WX + 760 + 150)) $((WY + 617 + 3))
  mouse_move $((WX + 896 + 15)) $((WY + 521 + 90))
  mouse_move $((WX + 896 + 15)) $((WY + 521 + 70))
  # A new stream plays at full volume: the level fills the whole track.
  expect_pixel $((WX + 896)) $((WY + 521 + 50)) "#E5E5E5" "volume panel frame"
  expect_pixel $((WX + 896 + 15)) $((WY + 521 + 20)) "#EC4141" "volume level at full volume"
  local shot
  shot=$(screenshot volume-open)
  cp "$shot" "$E2E_BUILD/player-bar-volume-open.png" 2>/dev/null || true   # for a person to look at
  # A click halfway up the slider sets half the volume.
  click $((WX + 896 + 15)) $((WY + 521 + 50))
  expect_pixel $((WX + 896 + 15)) $((WY + 521 + 20)) "#E5E5E5" "track above half volume"
  expect_pixel $((WX + 896 + 15)) $((WY + 521 + 80)) "#EC4141" "level below half volume"
  # Leaving the slider anywhere but the speaker hides it.
  mouse_move $((WX + 600)) $((WY + 400))
  panel_gone() { ! colour_near "$(pixel_at $((WX + 896 + 15)) $((WY + 521 + 20)))" "#E5E5E5" 0; }
  wait_until 5 panel_gone || fail "the volume panel stayed open after the cursor left it"
}
