# The settings page under a window manager: the gear opens it, a click on a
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
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "$RED" "the restore-session box, on by default"
  screenshot settings-open >/dev/null
  click "$(restore_box_x)" "$(restore_box_y)"
  wait_until 10 restore_off_in_file || fail "the click wrote no playback.restoreSession to settings.json"
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "#FFFFFF" "the restore-session box after the click"
  close_player

  start_app
  wait_for_window
  open_settings
  expect_pixel "$(restore_box_x)" "$(restore_box_y)" "#FFFFFF" "the restore-session box after a restart"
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
