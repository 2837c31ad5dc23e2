# Downloads against the real player: songs downloaded from the results play
# from 本地与下载 once the service is gone, and carry their tags; the page
# shows a finished, a running and a failed download side by side.

LOCAL_ENTRY_Y=355
DOWNLOAD_ALL_X=443   # "下载全部" on the results page
DOWNLOAD_ALL_Y=145

start_downloads_app() {
  export XDG_DATA_HOME="$E2E_WORK/data"
  start_app "$@"
  wait_for_window
  read_geometry
}

downloads_row_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1) + 17)); }
downloaded_count() { find "$HOME/Music/Sonabri" -maxdepth 1 -name '*.mp3' 2>/dev/null | wc -l; }
has_downloads() { [ "$(downloaded_count)" -ge "$1" ]; }
no_part_files() { [ -z "$(find "$HOME/Music/Sonabri" -name '*.part' 2>/dev/null)" ]; }
wav_bytes() { stat -c %s "$E2E_WORK/out.wav" 2>/dev/null || echo 0; }
sound_written() { [ "$(wav_bytes)" -gt 200000 ]; }

# An IPv4 address of this machine other than loopback.
other_address() { hostname -I 2>/dev/null | tr ' ' '\n' | grep -m1 -E '^[0-9]+(\.[0-9]+){3}$'; }

scenario_downloaded_songs_play_offline_with_their_tags() {
  # A service on loopback plays its songs from files here, which are never
  # downloaded: this one answers on another address, as one elsewhere would.
  local other
  other=$(other_address) || skip "this machine has no address but loopback"
  start_display
  SERVICE_HOST=$other start_service
  local sink="audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=$E2E_WORK/out.wav"
  start_downloads_app SONABRI_AUDIO_SINK="$sink"
  search_and_wait_for_rows love
  click $((WX + DOWNLOAD_ALL_X)) $((WY + DOWNLOAD_ALL_Y))
  wait_until 30 has_downloads 3 || fail "下载全部 brought $(downloaded_count) files, expected 3"
  wait_until 5 no_part_files || fail "partial files stayed after the downloads finished"
  screenshot results-downloaded >/dev/null

  local file="$HOME/Music/Sonabri/Amber Lane - Love in the Rain.mp3"
  [ -f "$file" ] || fail "no file named after its artist and title: $(ls "$HOME/Music/Sonabri")"
  local tags
  tags=$("$E2E_BUILD/tests/e2e/tag_probe" "$file") || fail "the tag reader cannot read $file"
  log "tags: $(tr '\n' '|' <<<"$tags")"
  grep -qx "title=Love in the Rain" <<<"$tags" || fail "title tag: $tags"
  grep -qx "artist=Amber Lane" <<<"$tags" || fail "artist tag: $tags"
  grep -q "^album=." <<<"$tags" || fail "album tag: $tags"
  grep -q "^lyrics=\[" <<<"$tags" || fail "lyrics tag: $tags"
  grep -q "^cover=[1-9][0-9]* image/" <<<"$tags" || fail "cover picture: $tags"
  tags=$("$E2E_BUILD/tests/e2e/tag_probe" "$HOME/Music/Sonabri/Amber Lane - Endless Love Song.mp3")
  grep -qx "artist=Amber Lane; 林小雨" <<<"$tags" || fail "both artists of a duet: $tags"

  kill "$SERVICE_PID"; wait "$SERVICE_PID" 2>/dev/null; SERVICE_PID=
  service_answers && fail "the service still answers"
  open_menu_entry "$LOCAL_ENTRY_Y"
  screenshot downloads-page >/dev/null
  double_click $((WX + 600)) "$(downloads_row_y 1)"
  wait_until 15 sound_written || fail "no sound from the downloaded file with the service stopped ($(wav_bytes) bytes)"
  screenshot downloads-playing >/dev/null
}

# Song 1 trickles, song 2's stream breaks off, song 3 arrives whole.
scenario_the_page_shows_finished_running_and_failed_downloads() {
  local bin=$E2E_BUILD/tests/e2e/misbehaving_service
  [ -x "$bin" ] || skip "misbehaving_service is not built"
  start_display
  start_service_command "$bin" --mp3 "$E2E_ROOT/demo/music/01-yequ.mp3" --trickle-ms 300
  start_downloads_app
  search_and_wait_for_rows faults
  click $((WX + DOWNLOAD_ALL_X)) $((WY + DOWNLOAD_ALL_Y))
  click $((WX + 80)) $((WY + LOCAL_ENTRY_Y))
  wait_until 20 has_downloads 1 || fail "the whole song did not finish"
  # The failed row's "重试" is in the header's red at the end of its last column.
  retry_shown() {
    [ "$(count_near "$(screenshot downloads-three-states)" $((WX + WW - 200)) "$(($(downloads_row_y 2) - 10))" \
      170 20 "#EC4141" 40)" -gt 5 ]
  }
  wait_until 10 retry_shown || fail "no red 重试 on the failed row"
  [ "$(downloaded_count)" -eq 1 ] || fail "$(downloaded_count) files finished, expected only the whole song"
  # Delete on the trickling first row stops it and takes its partial file away.
  no_part_files && fail "no partial file while song 1 trickles"
  click $((WX + 600)) "$(downloads_row_y 1)"
  key Delete
  wait_until 5 no_part_files || fail "Delete on the running download left its partial file"
}
