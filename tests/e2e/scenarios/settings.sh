# The settings page under a window manager: the gear and Ctrl+, open it, a click on a
# check box writes settings.json, and the choice holds after a restart; a
# damaged settings.json is set aside with one line and the defaults hold.

SETTINGS_FILE() { echo "$XDG_CONFIG_HOME/sonabri/settings.json"; }
RED="#EC4141"

# The gear, left of the mini-mode button in the header's button group.
open_settings() {
  read_geometry
  click $((WX + WW - 190 + 18)) $((WY + 15 + 18))
}

# The restore-session box: the page's first row under "播放" (page at x 200, y 60).
restore_box_x() { echo $((WX + 200 + 48 + 3)); }
restore_box_y() { echo $((WY + 60 + 50 + 58 + 18 - 7 + 3)); }

# The chosen "替换播放列表" dot of the second row: red only while the page shows.
expect_page_open() {
  expect_pixel $((WX + 200 + 180 + 7)) $((WY + 60 + 50 + 58 + 36 + 18)) "$RED" "the settings page, after $1"
}

close_player() {
  click $((WX + WW - 190 + 140 + 18)) $((WY + 15 + 18))   # the close button
  wait_for_exit 10
  [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after the close button"
}

restore_off_in_file() { grep -q '"playback.restoreSession": false' "$(SETTINGS_FILE)" 2>/dev/null; }

scenario_choice_survives_restart() {
  start_display
  start_app
  wait_for_window
  open_settings
  expect_page_open "the gear"
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "$RED" "the restore-session box, on by default"
  screenshot settings-open >/dev/null
  click "$(restore_box_x)" "$(restore_box_y)"
  wait_until 10 restore_off_in_file || fail "the click wrote no playback.restoreSession to settings.json"
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "#FFFFFF" "the restore-session box after the click"
  close_player

  start_app
  wait_for_window
  read_geometry
  click $((WX + 600)) $((WY + 300))   # the keys go to the window, not the search box
  key ctrl+comma
  expect_page_open "Ctrl+,"
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "#FFFFFF" "the restore-session box after a restart (Ctrl+,)"
  screenshot settings-restarted >/dev/null
  close_player
}

set_aside_count() { find "$XDG_CONFIG_HOME/sonabri" -name 'settings.json.bad-*' | wc -l; }

scenario_damaged_file_set_aside() {
  mkdir -p "$XDG_CONFIG_HOME/sonabri"
  printf '{"playback.restoreSession": fal' >"$(SETTINGS_FILE)"
  start_display
  start_app
  wait_for_window
  wait_until 10 test "$(set_aside_count)" -eq 1 || fail "the damaged settings.json was not set aside"
  [ "$(grep -c 'settings file' "$E2E_WORK/app.log")" -eq 1 ] || fail "not one line about the settings file: $(cat "$E2E_WORK/app.log")"
  open_settings
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "$RED" "the restore-session box, its default after a damaged file"
  close_player
}

songs_found() { curl -s "http://$1/search?limit=12&keywords=$2" | grep -o '"duration"' | wc -l; }

# Started as from the menu, the player starts the service on the folders the
# settings name, not on the music folder of user-dirs.dirs.
scenario_menu_launch_serves_the_settings_folders() {
  local address=127.0.0.1:4917 home=$E2E_WORK/home
  port_in_use 4917 && skip "something already listens on $address"
  mkdir -p "$home/.config/sonabri" "$home/first" "$home/second" "$home/Music"
  cp "$E2E_ROOT/demo/music/09-love-in-the-rain.mp3" "$home/first/"
  cp "$E2E_ROOT/demo/music/10-endless-love-song.mp3" "$E2E_ROOT/demo/music/11-love-letters.mp3" "$home/second/"
  cp "$E2E_ROOT/demo/music/12-morning-coffee.mp3" "$home/Music/"
  echo 'XDG_MUSIC_DIR="$HOME/Music"' >"$home/.config/user-dirs.dirs"
  printf '{"library.folders": ["%s", "%s"]}\n' "$home/first" "$home/second" >"$home/.config/sonabri/settings.json"
  start_display
  (cd "$E2E_ROOT" && exec env -u SONABRI_API_HOST -u SONABRI_MEDIA_BASE -u SONABRI_MUSIC HOME="$home" \
      XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$E2E_WORK/cache" SONABRI_AUDIO_SINK="fakesink sync=true" \
      "$E2E_BUILD/sonabri" >"$E2E_WORK/app.log" 2>&1) &
  APP_PID=$!
  wait_for_window
  read_geometry
  SONABRI_API_HOST=$address
  wait_until 20 service_answers || fail "no music service answers on $address (see app.log)"
  [ "$(songs_found "$address" love)" -eq 3 ] || fail "the songs of both settings folders are not all served"
  [ "$(songs_found "$address" coffee)" -eq 0 ] || fail "the music folder was served although the settings name others"
  stop_app
}
