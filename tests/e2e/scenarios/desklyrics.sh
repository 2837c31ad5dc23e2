# The desktop lyrics over the main window under openbox: 词 opens them, the
# window stays above, only its text is drawn and hit, the line changes at the
# lyrics' times, the band drags it, and locked it lets a click through to the
# main window's maximise button beneath. The song is a demo song with a lyrics
# file made here: a short line and a long one in turn, one every three seconds.

DESK_STEP=3
SHORT_LINE="Go"
LONG_LINE="A much longer line of the song for the screen"
MAXIMISE_X=956 MAXIMISE_Y=33   # the maximise button's middle in the main window
LYRICS_X=617 LYRICS_Y=628      # 词 in the control strip

start_desk_lyrics() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  command -v xwininfo >/dev/null || skip "xwininfo is not installed (tools/install-deps)"
  mkdir -p "$E2E_WORK/music"
  cp "$E2E_ROOT/demo/music/12-morning-coffee.mp3" "$E2E_WORK/music/"
  local i lrc=""
  for i in 0 1 2 3 4 5 6 7 8 9; do
    lrc+=$(printf '[00:%02d.00]%s' $((i * DESK_STEP)) "$([ $((i % 2)) -eq 0 ] && echo "$SHORT_LINE" || echo "$LONG_LINE")")$'\n'
  done
  printf '%s' "$lrc" >"$E2E_WORK/music/12-morning-coffee.lrc"
  start_display
  start_service "$E2E_WORK/music"
  start_session_bus
  start_app
  wait_for_window
  read_geometry
  play_first_hit coffee
  wait_until 10 desk_playing || fail "the song did not start"
  click $((WX + LYRICS_X)) $((WY + LYRICS_Y))
  wait_until 5 desk_window || fail "词 showed no desktop lyrics window"
  wait_until 5 desk_settled || fail "the desktop lyrics kept moving"
}

# Reads the lyrics' place until two readings agree: the window manager places them after they map.
desk_settled() {
  local before
  read_desk; before="$DX $DY $DW $DH"
  sleep 0.2
  read_desk; [ "$before" = "$DX $DY $DW $DH" ]
}

# The program's shown window that is not the main one (xdotool reads no UTF-8 names).
# The tooltip of 词 is a visible window of the program too: it is left out by its type.
desk_window() {
  local w
  DESK_WIN=
  for w in $(xdotool search --onlyvisible --class org.sonabri.Sonabri | grep -vx "$APP_WIN"); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && continue
    DESK_WIN=$w
    break
  done
  [ -n "$DESK_WIN" ]
}

desk_playing() { [ "$(playerctl -p sonabri status 2>/dev/null)" = Playing ]; }
desk_position() { playerctl -p sonabri position 2>/dev/null; }
read_desk() { read -r DX DY DW DH < <(window_geometry "$DESK_WIN"); }


# The width of the red text in the desktop lyrics (the line sung), from a screenshot.
red_width() {
  convert "$1" -crop "${DW}x${DH}+$DX+$DY" -depth 8 txt:- | awk -F'[ ,:()]+' '
    NR > 1 && $3 > 200 && $4 < 110 && $5 < 110 { if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
    END { print (min == "" ? 0 : max - min + 1) }'
}

# "x y" in the desktop lyrics of a pixel of the red line, from a screenshot.
red_pixel() {
  convert "$1" -crop "${DW}x${DH}+$DX+$DY" -depth 8 txt:- | awk -F'[ ,:()]+' '
    NR > 1 && $3 > 200 && $4 < 110 && $5 < 110 { n++; if (n == 40) { print $1, $2; exit } }'
}

# Puts the desktop lyrics' pixel (x, y) over the main window's maximise button.
over_maximise() {
  xdotool windowmove "$DESK_WIN" $((WX + MAXIMISE_X - $1)) $((WY + MAXIMISE_Y - $2))
  wait_until 3 sh -c "xdotool getwindowgeometry $DESK_WIN | grep -q 'Position: $((WX + MAXIMISE_X - $1)),'" ||
    fail "the desktop lyrics did not move over the maximise button"
  read_desk
}

# DESK_SHOTS=DIR keeps the screenshots of the lyrics unlocked and locked there.
keep_shot() { [ -z "${DESK_SHOTS:-}" ] || cp "$1" "$DESK_SHOTS/"; }

maximised() { [ "$(window_geometry "$APP_WIN" | cut -d' ' -f3)" -gt 1022 ]; }

scenario_above_shaped_and_following_the_lines() {
  start_desk_lyrics
  xprop -id "$DESK_WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "the desktop lyrics are not above: $(xprop -id "$DESK_WIN" _NET_WM_STATE)"
  # The line changes at the lyrics' times: short and long lines in turn, read
  # from the screen between two readings of the position.
  local sample before after shot width line widths=()
  for sample in 1 2 3 4 5 6 7 8; do
    before=$(desk_position); shot=$(screenshot "line-$sample"); after=$(desk_position)
    line=$(awk -v p="$before" -v s=$DESK_STEP 'BEGIN { print int(p / s) }')
    width=$(red_width "$shot")
    log "position $before..$after: red text $width px wide"
    if [ "$line" = "$(awk -v p="$after" -v s=$DESK_STEP 'BEGIN { print int(p / s) }')" ]; then
      if [ $((line % 2)) -eq 0 ]; then
        [ "$width" -gt 0 ] && [ "$width" -lt 120 ] || fail "at $before s the short line is not shown ($width px)"
      else
        [ "$width" -gt 400 ] || fail "at $before s the long line is not shown ($width px)"
      fi
      widths+=("$width")
    fi
    sleep 0.7
  done
  [ "${#widths[@]}" -ge 4 ] || fail "too few readings away from a line change"
  # The bounding shape follows the text, not the window.
  local extents
  extents=$(xwininfo -shape -id "$DESK_WIN" | sed -n 's/.*Window shape extents: *//p')
  log "shape extents $extents of ${DW}x$DH"
  [ "${extents%%x*}" -lt $((DW - 100)) ] || fail "the shape ($extents) is not the text's"
  # A click on a key-coloured pixel (left of every line) reaches the main window beneath.
  playerctl -p sonabri pause
  over_maximise 20 $((DH - 12))
  click $((WX + MAXIMISE_X)) $((WY + MAXIMISE_Y))
  wait_until 3 maximised || fail "a click on a key-coloured pixel did not reach the maximise button beneath"
}

scenario_the_band_drags_it() {
  start_desk_lyrics
  local x0=$DX y0=$DY
  band_comes_under $((DX + DW / 2)) $((DY + 30 + 22)) || fail "no band over the lyrics' text"
  drag $((DX + 60)) $((DY + 10)) $((DX + 60 - 400)) $((DY + 10 - 500))
  read_desk
  [ $((DX - (x0 - 400))) -le 2 ] && [ $((x0 - 400 - DX)) -le 2 ] && [ $((DY - (y0 - 500))) -le 2 ] &&
    [ $((y0 - 500 - DY)) -le 2 ] || fail "dragging the band by -400,-500 moved it from $x0,$y0 to $DX,$DY"
}

band_shown() { colour_near "$(pixel_at $((DX + 3)) $((DY + 3)))" "#343434" 0; }

# Nudges the pointer around (x, y) until the band shows: a pointer that rests
# while the window's input shape changes beneath it may be told nothing.
band_comes_under() {
  local x=$1 y=$2 nudge=0
  band_after_a_nudge() { nudge=$((1 - nudge)); xdotool mousemove $((x + nudge)) "$y"; sleep 0.1; band_shown; }
  wait_until 10 band_after_a_nudge
}

scenario_locked_it_lets_a_click_through() {
  start_desk_lyrics
  playerctl -p sonabri pause
  wait_until 5 eval '[ "$(playerctl -p sonabri status)" = Paused ]' || fail "the song did not pause"
  local at
  at=$(red_pixel "$(screenshot paused)")
  [ -n "$at" ] || fail "no red text in the desktop lyrics"
  over_maximise $at
  expect_pixel $((WX + MAXIMISE_X)) $((WY + MAXIMISE_Y)) "#EC4141" "the line's text over the maximise button"
  # Unlocked, the text takes the click (and shows the band, the pointer over it).
  click $((WX + MAXIMISE_X)) $((WY + MAXIMISE_Y))
  band_comes_under $((DX + DW / 2)) $((DY + 30 + 22)) || fail "no band over the unlocked lyrics"
  sleep 1   # time for a click that went through to maximise the window
  maximised && fail "a click on the desktop lyrics' text reached the window beneath"
  keep_shot "$(screenshot unlocked-band)"
  # The lock, first of the band's controls: locked, the band goes though the pointer stays.
  click $((DX + (DW - 132) / 2 + 12)) $((DY + 15))
  wait_until 5 eval '! band_shown' || fail "the band stayed after a click on the lock"
  mouse_move $((WX + 500)) $((WY + 400))
  keep_shot "$(screenshot locked)"
  click $((WX + MAXIMISE_X)) $((WY + MAXIMISE_Y))
  wait_until 5 maximised || fail "locked, a click on the text did not reach the maximise button beneath"
  # A right-click on 词 (the strip is centred at the bottom of the maximised window) unlocks:
  # the text takes the pointer again and shows the band. 词's tooltip tells the strip is laid out.
  read_geometry
  mouse_move $((WX + (WW - 420) / 2 + 316)) $((WY + WH - 57 + 14))
  mouse_move $((WX + (WW - 420) / 2 + 316)) $((WY + WH - 57 + 15))
  wait_until 10 tooltip_shown || fail "no tooltip over 词 in the maximised window"
  xdotool click 3
  band_comes_under $((DX + ${at% *})) $((DY + ${at#* })) ||
    fail "no band over the lyrics after a right-click on 词 unlocked them"
}

# "x y" of the desktop lyrics kept in the session file.
kept_desk_place() {
  tr -d ' \n' <"$XDG_STATE_HOME/sonabri/session.json" |
    sed -n 's/.*"deskLyrics":{[^}]*"x":\(-*[0-9]*\),"y":\(-*[0-9]*\).*/\1 \2/p'
}

# Moved by the window manager, by the band and while framed anew, the place kept
# is where the window stood, and the next start puts it back there.
scenario_the_place_comes_back_with_the_session() {
  start_display
  start_app
  wait_for_window
  read_geometry
  click $((WX + LYRICS_X)) $((WY + LYRICS_Y))
  wait_until 5 desk_window || fail "词 showed no desktop lyrics window"
  sleep 0.3
  xdotool windowmove "$DESK_WIN" 250 531
  wait_until 3 sh -c "xdotool getwindowgeometry $DESK_WIN | grep -q 'Position: 250,531'" ||
    fail "the window manager did not move the desktop lyrics: $(window_geometry "$DESK_WIN")"
  sleep 0.5
  read_desk
  mouse_move $((DX + DW / 2)) $((DY + 30 + 22))   # onto the text: the band shows
  sleep 0.3
  drag $((DX + 60)) $((DY + 10)) $((DX + 60 + 90)) $((DY + 10 + 70))
  sleep 0.5
  read_desk
  local stood="$DX $DY" turn
  log "the desktop lyrics stand at $stood"
  # Hidden and shown again: the window manager lets go of the window and frames it anew each time.
  # Clicks apart by more than the double-click time.
  for turn in 1 2 3 4 5 6; do
    click $((WX + LYRICS_X)) $((WY + LYRICS_Y))
    wait_until 5 eval '! desk_window' || fail "词 did not hide the desktop lyrics"
    sleep 0.6
    click $((WX + LYRICS_X)) $((WY + LYRICS_Y))
    wait_until 5 desk_window || fail "词 did not show the desktop lyrics again"
    sleep 0.6
  done
  sleep 0.5
  read_desk
  [ "$DX $DY" = "$stood" ] || fail "shown again, the desktop lyrics stand at $DX $DY, not at $stood"
  # While the player is busy the window manager lets go of the window, it is moved
  # unframed and framed again: the player reads the move only after the new frame.
  kill -STOP "$APP_PID"
  xdotool windowunmap "$DESK_WIN"; sleep 0.3
  xdotool windowmove "$DESK_WIN" 300 600; sleep 0.3
  xdotool windowmap "$DESK_WIN"; sleep 0.5
  kill -CONT "$APP_PID"
  wait_until 3 sh -c "xdotool getwindowgeometry $DESK_WIN | grep -q 'Position: 300,600'" ||
    fail "the desktop lyrics were not framed again at 300,600: $(window_geometry "$DESK_WIN")"
  sleep 1
  read_desk
  stood="$DX $DY"
  stop_app
  [ "$(kept_desk_place)" = "$stood" ] ||
    fail "the session kept the desktop lyrics at '$(kept_desk_place)', they stood at $stood"
  start_app
  wait_for_window
  wait_until 10 desk_window || fail "the next start showed no desktop lyrics"
  sleep 0.5
  read_desk
  [ "$DX $DY" = "$stood" ] || fail "the next start put the desktop lyrics at $DX $DY, they stood at $stood"
}
