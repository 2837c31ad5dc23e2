# The left navigation menu as a user meets it: both groups with their icons,
# hover and selection. Sizes are 96-DPI pixels scaled as the player scales them.

MENU_HIGHLIGHT="#F6F6F7"
MENU_BORDER="#E0E0E0"
MENU_TITLE_GREY="#999999"
MENU_ICON_INK="#4E4E4E"
MENU_LABEL="#393939"
MENU_WHITE="#FFFFFF"
DPI=96

s() { echo $(( $1 * DPI / 96 )); }    # ScaleInt of a whole size

# Screen position of a point in the menu container (below the 60-pixel header).
container_x() { echo $(( WX + $1 )); }
container_y() { echo $(( WY + $(s 60) + $1 )); }

# Container y of main button i (1 to 5) and of "我的音乐" button i (1 to 6).
main_top() { echo $(( $(s 12) + ($1 - 1) * $(s 39) )); }
my_music_top() { echo $(( $(s 12) + 5 * $(s 39) + $(s 4) + $(s 27) + ($1 - 1) * $(s 39) )); }

start_menu() {
  start_display
  start_app "$@"
  wait_for_window
  read_geometry
}

# Both groups, the title, every label and every icon.
check_menu_drawn() {
  local shot=$1 i top ink box
  expect_pixel "$(container_x $(( $(s 200) - 1 )))" "$(container_y $(s 300))" "$MENU_BORDER" "menu's right border" 0 "$shot"
  ink=$(count_near "$shot" "$(container_x $(s 20))" "$(container_y $(( $(s 12) + 5 * $(s 39) + $(s 4) )))" \
        "$(s 80)" "$(s 27)" "$MENU_TITLE_GREY" 40)
  [ "$ink" -ge 10 ] || fail "the 我的音乐 title is missing ($ink grey pixels)"
  box=$(( $(s 23) - $(s 8) ))
  for i in 1 2 3 4 5 6; do
    top=$(my_music_top "$i")
    ink=$(count_near "$shot" "$(container_x $(( $(s 12) + $(s 8) )))" "$(container_y $(( top + $(s 11) )))" \
          "$box" "$box" "$MENU_ICON_INK" 40)
    [ "$ink" -ge 8 ] || fail "icon of my-music button $i is missing ($ink ink pixels)"
    ink=$(count_near "$shot" "$(container_x $(s 44))" "$(container_y "$top")" "$(s 60)" "$(s 37)" "$MENU_LABEL" 40)
    [ "$ink" -ge 5 ] || fail "label of my-music button $i is missing"
  done
  for i in 1 2 3 4 5; do
    top=$(main_top "$i")
    ink=$(count_near "$shot" "$(container_x $(s 22))" "$(container_y "$top")" "$(s 60)" "$(s 37)" "$MENU_LABEL" 40)
    [ "$ink" -ge 5 ] || fail "label of main button $i is missing"
  done
}

scenario_menu_groups_with_icons() {
  start_menu
  check_menu_drawn "$(screenshot menu)"
}

scenario_menu_at_144_dpi() {
  DPI=144
  start_menu SONABRI_DPI=144
  check_menu_drawn "$(screenshot menu-144)"
}

# A point near the right end of a button, clear of its label: white, or the highlight.
button_probe_x() { container_x $(( $(s 12) + $(s 178) - $(s 6) )); }

scenario_click_collect_highlights() {
  start_menu
  local x y blog_y shot
  x=$(button_probe_x)
  y=$(container_y $(( $(my_music_top 6) + $(s 18) )))
  blog_y=$(container_y $(( $(main_top 2) + $(s 18) )))
  expect_pixel "$x" "$y" "$MENU_WHITE" "我的收藏 before the click"
  click "$(container_x $(s 100))" "$y"
  mouse_move $((WX + 600)) $((WY + 400))
  expect_pixel "$x" "$y" "$MENU_HIGHLIGHT" "我的收藏 after the click, with the mouse elsewhere"
  shot=$(screenshot collect-selected)
  expect_pixel "$x" "$blog_y" "$MENU_WHITE" "博客, never clicked" 0 "$shot"
}

scenario_hover_highlights_and_leaves() {
  start_menu
  local x y
  x=$(button_probe_x)
  y=$(container_y $(( $(main_top 3) + $(s 18) )))
  mouse_move "$(container_x $(s 100))" "$y"
  expect_pixel "$x" "$y" "$MENU_HIGHLIGHT" "视频 under the mouse"
  mouse_move $((WX + 600)) $((WY + 400))
  expect_pixel "$x" "$y" "$MENU_WHITE" "视频 after the mouse left"
}
