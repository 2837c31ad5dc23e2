# The application shell as a user meets it: the window, its header, dragging,
# resizing, the close button. Geometry is 96-DPI pixels unless a scenario sets SONABRI_DPI.

HEADER_RED="#EC4141"
SEARCH_RED="#E33E3E"
GRIP_GREY="#999999"
TOOLTIP_INK="#4D3E40"

start_shell() {
  start_display
  start_app "$@"
  wait_for_window
  read_geometry
}

scenario_window_appears() {
  start_shell
  [ "$WW" -eq 1022 ] && [ "$WH" -eq 670 ] || fail "main window is ${WW}x${WH}, expected 1022x670"
  local shot
  shot=$(screenshot window)
  expect_pixel $((WX + 5)) $((WY + 5)) "$HEADER_RED" "header, left end" 0 "$shot"
  expect_pixel $((WX + 700)) $((WY + 50)) "$HEADER_RED" "header, middle" 0 "$shot"
  # The search box is a pill 163 wide from x 296: its fill inside, the header's red past its round end.
  expect_pixel $((WX + 296 + 155)) $((WY + 12 + 16)) "$SEARCH_RED" "search box near its right end" 0 "$shot"
  expect_pixel $((WX + 296 + 180)) $((WY + 12 + 16)) "$HEADER_RED" "header right of the search box" 0 "$shot"
  expect_pixel $((WX + 296 + 1)) $((WY + 12 + 1)) "$HEADER_RED" "header at the search box's rounded corner" 0 "$shot"
  # The logo: a white disc and the product name in white.
  expect_pixel $((WX + 15 + 8)) $((WY + 15 + 16)) "#FFFFFF" "logo disc" 0 "$shot"
  local white
  white=$(count_colour "$shot" $((WX + 15 + 28)) $((WY + 15)) 105 33 "#FFFFFF")
  [ "$white" -ge 40 ] || fail "logo text: only $white white pixels where the product name should be"
  expect_pixel $((WX + WW - 8)) $((WY + WH - 8)) "$GRIP_GREY" "resize grip" 0 "$shot"
}

scenario_drag_header_moves_window() {
  start_shell
  local x0=$WX y0=$WY
  drag $((WX + 650)) $((WY + 30)) $((WX + 650 + 120)) $((WY + 30 + 90))
  read_geometry
  [ $((WX - x0)) -eq 120 ] && [ $((WY - y0)) -eq 90 ] ||
    fail "window moved by ($((WX - x0)),$((WY - y0))) for a drag of (120,90)"
  [ "$WW" -eq 1022 ] && [ "$WH" -eq 670 ] || fail "dragging changed the size to ${WW}x${WH}"
}

scenario_grip_resizes_not_below_minimum() {
  start_shell
  drag $((WX + WW - 3)) $((WY + WH - 3)) $((WX + WW - 3 + 150)) $((WY + WH - 3 + 100))
  read_geometry
  [ "$WW" -eq 1172 ] && [ "$WH" -eq 770 ] || fail "after enlarging by (150,100) the window is ${WW}x${WH}"
  local shot
  shot=$(screenshot enlarged)
  expect_pixel $((WX + WW - 8)) $((WY + WH - 8)) "$GRIP_GREY" "grip in the enlarged corner" 0 "$shot"
  expect_pixel $((WX + WW - 200)) $((WY + 5)) "$HEADER_RED" "header stretched to the new width" 0 "$shot"
  drag $((WX + WW - 3)) $((WY + WH - 3)) $((WX + WW - 3 - 400)) $((WY + WH - 3 - 300))
  read_geometry
  [ "$WW" -eq 1022 ] && [ "$WH" -eq 670 ] || fail "shrinking stopped at ${WW}x${WH}, expected 1022x670"
}

# True while the tooltip's dark frame shows at (x, y).
close_tooltip_at() { colour_near "$(pixel_at "$1" "$2")" "$TOOLTIP_INK" 0; }

scenario_close_button_tooltip() {
  start_shell
  # The close button is the rightmost of the group at x 832 + 140 in the header.
  local cx=$((WX + 832 + 140 + 18)) cy=$((WY + 15 + 18))
  mouse_move $((cx - 2)) "$cy"; mouse_move "$cx" "$cy"
  local shot tx=$((cx + 11)) ty=$((cy + 16))
  wait_until 10 close_tooltip_at "$tx" "$ty" || fail "no tooltip below the close button"
  shot=$(screenshot tooltip)
  # A 29 by 18 box with a dark frame, white inside, with dark text.
  expect_pixel "$tx" "$ty" "$TOOLTIP_INK" "tooltip frame, top-left" 0 "$shot"
  expect_pixel $((tx + 28)) $((ty + 17)) "$TOOLTIP_INK" "tooltip frame, bottom-right" 0 "$shot"
  expect_pixel $((tx + 2)) $((ty + 2)) "#FFFFFF" "tooltip field" 0 "$shot"
  colour_near "$(pixel_at $((tx + 29)) $((ty + 8)) "$shot")" "$TOOLTIP_INK" 0 && fail "tooltip wider than 29"
  colour_near "$(pixel_at $((tx + 8)) $((ty + 18)) "$shot")" "$TOOLTIP_INK" 0 && fail "tooltip higher than 18"
  local ink
  ink=$(convert "$shot" -crop "27x16+$((tx + 1))+$((ty + 1))" -depth 8 txt:- | awk 'NR > 1' |
        grep -cv '#FFFFFF' || true)
  [ "$ink" -ge 15 ] || fail "tooltip shows no text ($ink dark pixels)"
  mouse_move $((WX + 600)) $((WY + 300))
  wait_until 10 eval '! close_tooltip_at "$tx" "$ty"' || fail "tooltip still shown after leaving"
}

scenario_close_button_exits_zero() {
  start_shell
  click $((WX + 832 + 140 + 18)) $((WY + 15 + 18))
  wait_for_exit 10
  [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after the close button, expected 0"
}

scenario_window_size_at_144_dpi() {
  start_shell SONABRI_DPI=144
  [ "$WW" -eq 1533 ] && [ "$WH" -eq 1005 ] || fail "at 144 DPI the window is ${WW}x${WH}, expected 1533x1005"
  expect_pixel $((WX + 10)) $((WY + 10)) "$HEADER_RED" "header at 144 DPI"
}

scenario_search_box_shows_typed_text() {
  start_shell
  local box_x=$((WX + 296 + 30)) box_y=$((WY + 12 + 8)) before after
  before=$(count_colour "$(screenshot empty)" "$box_x" "$box_y" 120 23 "#FFFFFF")
  click $((WX + 296 + 60)) $((WY + 12 + 16))
  type_text "love 周杰伦"
  local shot
  shot=$(screenshot typed)
  after=$(count_colour "$shot" "$box_x" "$box_y" 120 23 "#FFFFFF")
  [ "$after" -ge $((before + 15)) ] || fail "typed text not shown in the search box ($before, then $after white pixels)"
  expect_pixel $((WX + 296 + 155)) $((WY + 12 + 16)) "$SEARCH_RED" "search box keeps its red" 0 "$shot"
}

scenario_enter_searches_the_music_service() {
  start_display
  start_service
  start_app
  wait_for_window
  read_geometry
  search_and_wait_for_rows "love" || fail "no result rows after Enter"
  app_running || fail "the player ended during the search"
}

# A tooltip shown and gone leaves the grip resizing and the keyboard reaching
# the window, with a window manager and without one (a bare X session).
grip_after_a_tooltip() {
  start_app
  wait_for_window
  read_geometry
  local cx=$((WX + 832 + 140 + 18)) cy=$((WY + 15 + 18))
  mouse_move $((cx - 2)) "$cy"; mouse_move "$cx" "$cy"
  local tx=$((cx + 11)) ty=$((cy + 16))
  wait_until 10 close_tooltip_at "$tx" "$ty" || fail "no tooltip over the close button"
  mouse_move $((WX + 600)) $((WY + 300))
  wait_until 10 eval '! close_tooltip_at "$tx" "$ty"' || fail "the tooltip stayed after the pointer left"
  drag $((WX + WW - 3)) $((WY + WH - 3)) $((WX + WW - 3 + 150)) $((WY + WH - 3 + 100))
  read_geometry
  [ "$WW" -eq 1172 ] && [ "$WH" -eq 770 ] || fail "after a tooltip, enlarging by (150,100) gave ${WW}x${WH}"
  # The pointer is free again: a click and typing reach the search box.
  local box_x=$((WX + 296 + 30)) box_y=$((WY + 12 + 8)) before after
  before=$(count_colour "$(screenshot empty)" "$box_x" "$box_y" 120 23 "#FFFFFF")
  click $((WX + 296 + 60)) $((WY + 12 + 16))
  type_text "love"
  after=$(count_colour "$(screenshot typed)" "$box_x" "$box_y" 120 23 "#FFFFFF")
  [ "$after" -ge $((before + 15)) ] || fail "typing after the resize did not reach the search box"
}

scenario_grip_resizes_after_a_tooltip() {
  start_display
  grip_after_a_tooltip
}

scenario_grip_resizes_after_a_tooltip_without_a_window_manager() {
  start_bare_display
  grip_after_a_tooltip
}

# A double click on the bare header maximises as the desktop's own title bar
# would: the window manager holds the maximised state; another double click restores.
scenario_double_click_header_maximises() {
  start_shell
  local x0=$WX y0=$WY
  maximised() { xprop -id "$APP_WIN" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ\|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT'; }
  not_maximised() { ! maximised; }
  double_click $((WX + 700)) $((WY + 30))
  wait_until 5 maximised || fail "the window manager was not told: $(xprop -id "$APP_WIN" _NET_WM_STATE)"
  wait_until 5 eval 'read_geometry; [ "$WW" -gt 1022 ]' || fail "maximised, the window is still ${WW}x${WH}"
  double_click $((WX + 700)) $((WY + 30))
  wait_until 5 not_maximised || fail "still maximised after the second double click"
  wait_until 5 eval 'read_geometry; [ "$WW" -eq 1022 ] && [ "$WH" -eq 670 ]' ||
    fail "restored to ${WW}x${WH}, expected 1022x670"
}
