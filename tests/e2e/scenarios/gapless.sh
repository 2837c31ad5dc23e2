# Two queued songs that split one continuous tone play as one tone: the
# second is prepared while the first plays and joined to it in the same
# stream, its encoder delay and padding trimmed. The sound goes into a file
# through a clocked sink; a song started anew would open a new file there.

make_tone_halves() {
  local dir=$1
  mkdir -p "$dir"
  sox -q -n -r 44100 -c 2 -b 16 "$E2E_WORK/tone.wav" synth 6 sine 440 gain -6
  sox -q "$E2E_WORK/tone.wav" "$E2E_WORK/a.wav" trim 0 3
  sox -q "$E2E_WORK/tone.wav" "$E2E_WORK/b.wav" trim 3
  lame --quiet -b 128 --tt "Gapless tone 1" --ta "E2E" "$E2E_WORK/a.wav" "$dir/a.mp3"
  lame --quiet -b 128 --tt "Gapless tone 2" --ta "E2E" "$E2E_WORK/b.wav" "$dir/b.mp3"
}

traced_songs() { grep -cE '^[0-9]+$' "$E2E_WORK/app.log" 2>/dev/null || true; }
heard_bytes() { stat -c %s "$E2E_WORK/heard.raw" 2>/dev/null || echo 0; }
# Six seconds of 16-bit stereo at 44.1 kHz, less a hundredth.
whole_tone_heard() { [ "$(traced_songs)" -ge 2 ] && [ "$(heard_bytes)" -ge $((6 * 176400 * 99 / 100)) ]; }

scenario_two_halves_join_without_a_gap() {
  command -v sox >/dev/null && command -v lame >/dev/null || skip "sox and lame are needed (tools/install-deps)"
  make_tone_halves "$E2E_WORK/music"
  start_display
  start_service "$E2E_WORK/music"
  start_app SONABRI_AUDIO_SINK="identity sync=true ! audioconvert ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! filesink location=$E2E_WORK/heard.raw"
  wait_for_window
  read_geometry
  play_first_hit gapless
  wait_until 30 whole_tone_heard ||
    fail "the two halves were not heard as one stream: $(traced_songs) songs traced, $(heard_bytes) bytes heard"
  local gap ms seconds
  read -r gap ms seconds < <(python3 "$E2E_ROOT/tools/silence_run.py" "$E2E_WORK/heard.raw")
  log "longest silence inside the tone: $gap samples ($ms ms), tone $seconds s"
  [ "$gap" -le 220 ] || fail "a gap of $gap samples ($ms ms) where the halves join"
  awk -v s="$seconds" 'BEGIN { exit !(s > 5.95 && s < 6.05) }' || fail "the tone heard lasts $seconds s, not 6"
}
