# Search and playback as a user meets them: a keyword typed into the search box
# and Enter list the matching songs; a double click on a row plays its song.
# The sound goes into a raw file, so the scenario hears what a user would.

ODD_ROW="#FAFAFA"
EVEN_ROW="#FFFFFF"
ROW_TEXT="#323232"

# Page at (200,60) of the window; rows from y 152 on the page, 34 apart, 28 in from its left.
row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1))); }
row_x() { echo $((WX + 200 + 28)); }

# The ids the service lists for a keyword, one a line, in its order.
service_ids() {
  curl -s --max-time 5 "http://$SONABRI_API_HOST/search?limit=12&keywords=$1" |
    python3 -c 'import json,sys; [print(s["id"]) for s in json.load(sys.stdin)["result"]["songs"]]'
}

# RMS amplitude of raw 16-bit stereo 44.1 kHz audio (0 for silence).
rms_of_raw() {
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}

scenario_search_lists_rows_and_double_click_plays() {
  start_display
  start_service
  local audio="$E2E_WORK/audio.raw"
  start_app SONABRI_AUDIO_SINK="audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! filesink sync=true location=$audio"
  wait_for_window
  read_geometry

  local ids count
  ids=$(service_ids love)
  count=$(echo "$ids" | grep -c .)
  [ "$count" -ge 2 ] || fail "the demo songs hold only $count songs for \"love\""

  click $((WX + 296 + 60)) $((WY + 28))
  type_text love
  key Return
  rows_shown() { colour_near "$(pixel_at "$(row_x)" "$(row_y 1)")" "$ODD_ROW"; }
  wait_until 10 rows_shown || fail "no result rows appeared after Enter"
  mouse_move $((WX + 600)) $((WY + 100))   # off the rows: no hover look
  wait_until 10 rows_shown || fail "row 1 kept its hover look"
  local shot n
  shot=$(screenshot rows)
  for n in $(seq 1 "$count"); do
    local want=$EVEN_ROW
    [ $((n % 2)) -eq 1 ] && want=$ODD_ROW
    expect_pixel $(( $(row_x) + 5 )) $(( $(row_y "$n") + 5 )) "$want" "row $n background" 0 "$shot"
    local ink
    ink=$(count_colour "$shot" $(( $(row_x) + 160 )) "$(row_y "$n")" 195 34 "$ROW_TEXT")
    [ "$ink" -ge 10 ] || fail "row $n shows no title ($ink text pixels)"
  done
  # The row after the last song stays blank.
  expect_pixel $(( $(row_x) + 5 )) $(( $(row_y $((count + 1))) + 5 )) "#FFFFFF" "row after the list" 0 "$shot"

  local first
  first=$(echo "$ids" | head -n1)
  double_click $(( $(row_x) + 300 )) $(( $(row_y 1) + 17 ))
  traced() { grep -qx "1:$first" "$E2E_WORK/app.log"; }
  wait_until 10 traced || fail "no trace line 1:$first after the double click (see app.log)"
  sleep 2.5
  [ -s "$audio" ] || fail "no sound reached the output"
  local rms seconds
  rms=$(rms_of_raw "$audio")
  awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "the output is silent (RMS $rms)"
  seconds=$(( $(stat -c %s "$audio") / (44100 * 4) ))
  [ "$seconds" -ge 1 ] || fail "only ${seconds}s of sound reached the output"
  # As loud as the song itself over the same stretch: the song, not noise or a click.
  curl -s --max-time 5 -o "$E2E_WORK/song.mp3" "$SONABRI_MEDIA_BASE/song/media/outer/url?id=$first.mp3"
  sox "$E2E_WORK/song.mp3" -t raw -r 44100 -e signed -b 16 -c 2 "$E2E_WORK/song.raw" trim 0 "$seconds"
  local song_rms
  song_rms=$(rms_of_raw "$E2E_WORK/song.raw")
  log "output RMS $rms, song RMS $song_rms, over ${seconds}s"
  awk -v a="$rms" -v b="$song_rms" 'BEGIN { exit !(a > b / 2 && a < b * 2) }' ||
    fail "the output (RMS $rms) does not sound like the song (RMS $song_rms)"
  screenshot playing >/dev/null
}
