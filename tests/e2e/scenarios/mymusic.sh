# The "我的音乐" pages against the real player and service: a heart survives
# a restart and plays from its page. The store lives in the scenario's own
# XDG data folder.

LOVE_IDS=(7349760061554990 4011087001211964 5739011254502875)

# Places in the main window: the menu's entries, the heart of a row.
HEARTS_ENTRY_Y=316
RECENT_ENTRY_Y=394
FM_ENTRY_Y=244
HEART_X=321

start_mymusic() {
  export XDG_DATA_HOME="$E2E_WORK/data"
  start_app
  wait_for_window
  read_geometry
}

heart_is_red() { colour_near "$(pixel_at $((WX + HEART_X)) "$1")" "#EC4141" 30; }

search_love() {
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
}

row_centre_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1) + 17)); }
started_songs() { grep -E '^[0-9]+$' "$E2E_WORK/app.log" || true; }
last_started_is() { [ "$(started_songs | tail -n1)" = "$1" ]; }

scenario_a_heart_survives_a_restart_and_plays_from_its_page() {
  start_display
  start_service
  start_mymusic
  search_love
  double_click $((WX + 500)) "$(row_centre_y 2)"
  wait_until 10 last_started_is "${LOVE_IDS[1]}" || fail "the second row did not start"
  screenshot results-before-heart >/dev/null
  key ctrl+l
  # The row's heart fills with the header's red.
  wait_until 5 heart_is_red "$(row_centre_y 2)" ||
    fail "the playing song's heart did not turn red in its row"
  screenshot results-hearted >/dev/null
  stop_app
  start_mymusic
  click $((WX + 80)) $((WY + HEARTS_ENTRY_Y))
  wait_until 5 heart_is_red "$(row_centre_y 1)" || fail "我喜欢的音乐 does not list the hearted song after a restart"
  screenshot hearts-page >/dev/null
  double_click $((WX + 500)) "$(row_centre_y 1)"
  wait_until 10 last_started_is "${LOVE_IDS[1]}" || fail "the hearted song did not play from 我喜欢的音乐"
}

# Three demo songs of about 20 s each play one after another without a touch.
scenario_fm_plays_three_songs_in_a_row_by_itself() {
  start_display
  start_service
  start_mymusic
  open_menu_entry "$FM_ENTRY_Y"
  screenshot fm-before >/dev/null
  click $((WX + 200 + 300 + 70)) $((WY + 60 + 230 + 17))  # "播放私人FM"
  count_started() { [ "$(started_songs | sort -u | wc -l)" -ge "$1" ]; }
  wait_until 15 count_started 1 || fail "FM did not start a song"
  screenshot fm-playing >/dev/null
  wait_until 90 count_started 3 || fail "FM played $(started_songs | sort -u | wc -l) songs on its own, expected 3"
  [ "$(started_songs | wc -l)" -eq "$(started_songs | sort -u | wc -l)" ] ||
    fail "FM played a song twice: $(started_songs | tr '\n' ' ')"
}
