# The lyrics page while a song with synced lyrics plays: opened from the
# now-playing cover, the line of the position red in the middle of the page,
# a click on a later line moving the position to it. The song is a demo song
# with a lyrics file of five lines, one every four seconds, made here.

LYRIC_STEP=4

start_lyrics() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  mkdir -p "$E2E_WORK/music"
  cp "$E2E_ROOT/demo/music/12-morning-coffee.mp3" "$E2E_WORK/music/"
  printf '[ti:Morning Coffee]\n[00:00.00]Line zero\n[00:04.00]Line one\n[00:08.00]Line two\n[00:12.00]Line three\n[00:16.00]Line four\n' \
    >"$E2E_WORK/music/12-morning-coffee.lrc"
  start_display
  start_service "$E2E_WORK/music"
  start_session_bus
  start_app
  wait_for_window
  read_geometry
  play_first_hit coffee
  wait_until 10 mpris_playing || fail "the song did not start"
}

mpris_playing() { [ "$(playerctl -p sonabri status 2>/dev/null)" = Playing ]; }
position() { playerctl -p sonabri position 2>/dev/null; }

# The lyrics column on screen, laid out as the page lays it out at 96 DPI.
column_box() {
  local pw=$WW ph=$((WH - 60 - 67)) side left
  side=$(( ph - 130 < 300 ? ph - 130 : 300 )); [ "$side" -lt 80 ] && side=80
  left=$(( (pw - side - 560) / 2 )); [ "$left" -lt 72 ] && left=72
  COL_X=$((WX + left + side + 80)) COL_W=480
  [ $((COL_X + COL_W)) -gt $((WX + pw - 16)) ] && COL_W=$((WX + pw - 16 - COL_X))
  COL_Y=$((WY + 60 + 136)) COL_H=$((ph - 24 - 136))
}

# Reads the column of a screenshot: "SUNG MIDDLE BANDS TOP..." where SUNG is
# how many lines stand above the red one (-1 without one), MIDDLE the red
# line's middle on screen and TOP... the top of every line.
read_column() {
  local raw="$E2E_WORK/column.rgb"
  convert "$1" -crop "${COL_W}x${COL_H}+${COL_X}+${COL_Y}" -depth 8 rgb:- >"$raw"
  python3 - "$raw" "$COL_W" "$COL_H" "$COL_Y" <<'PY'
import sys
data, w, h, top = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
red, ink = [], []
for y in range(h):
    row = data[y * w * 3:(y + 1) * w * 3]
    px = [row[i:i + 3] for i in range(0, len(row), 3)]
    red.append(any(r > 190 and g < 120 and b < 120 for r, g, b in px))
    ink.append(any(max(r, g, b) < 200 or (r > 190 and g < 120) for r, g, b in px))
bands, start = [], None
for y in range(h + 1):
    on = y < h and ink[y]
    if on and start is None:
        start = y
    if not on and start is not None:
        bands.append((start, y))
        start = None
sung, middle = -1, -1
for i, (a, b) in enumerate(bands):
    if any(red[a:b]):
        sung, middle = i, top + (a + b) // 2
print(sung, middle, " ".join(str(top + a) for a, b in bands))
PY
}

# The line the position says, from before and after the screenshot.
# Waits for the sung line to settle in the middle of the column (it scrolls there).
expect_sung_in_middle() {
  local problem
  wait_until 10 sung_in_middle "$1" || fail "$problem"
}

sung_in_middle() {
  local before after shot read sung middle want_low want_high centre
  before=$(position); shot=$(screenshot "${1:-sung}"); after=$(position)
  read=$(read_column "$shot")
  sung=$(cut -d' ' -f1 <<<"$read"); middle=$(cut -d' ' -f2 <<<"$read")
  want_low=$(awk -v p="$before" -v s=$LYRIC_STEP 'BEGIN { print int(p / s) }')
  want_high=$(awk -v p="$after" -v s=$LYRIC_STEP 'BEGIN { print int(p / s) }')
  centre=$((COL_Y + COL_H / 2))
  log "column: $read (position $before..$after)"
  problem="line $sung is red at position $before..$after s, expected line $want_low"
  [ "$sung" -ge "$want_low" ] && [ "$sung" -le "$want_high" ] || return 1
  problem="the red line's middle is at $middle, the page's middle at $centre"
  [ $((middle - centre)) -le 19 ] && [ $((centre - middle)) -le 19 ]
}

scenario_sung_line_in_the_middle_and_a_click_seeks() {
  start_lyrics
  playerctl -p sonabri metadata xesam:asText | grep -q "Line three" ||
    wait_until 5 sh -c 'playerctl -p sonabri metadata xesam:asText | grep -q "Line three"' ||
    fail "no lyrics in the media controls' xesam:asText"
  click $((WX + 12 + 21)) $((WY + 615 + 21))
  column_box
  expect_sung_in_middle opened
  # A click on the line two below the red one plays from its time. Paused
  # first, so the column stands still between reading it and the click (it
  # moves on at the next line's time, which a slow screenshot can pass).
  local read sung tops target
  playerctl -p sonabri pause
  wait_until 3 sh -c '[ "$(playerctl -p sonabri status)" = Paused ]' || fail "the song did not pause"
  read=$(read_column "$(screenshot before-click)")
  sung=$(cut -d' ' -f1 <<<"$read")
  [ "$sung" -le 2 ] || fail "too late in the song to click a later line (line $sung sung)"
  tops=($(cut -d' ' -f3- <<<"$read"))
  target=$((sung + 2))
  click $((COL_X + COL_W / 2)) $((${tops[$target]} + 8))
  wait_until 3 sh -c "[ \"\$(playerctl -p sonabri position | cut -d. -f1)\" -ge $((target * LYRIC_STEP)) ]" ||
    fail "the click on line $target left the position at $(position) s"
  local now
  now=$(position)
  # Still within the clicked line's time: the seek went to it, not to a later one.
  awk -v p="$now" -v t=$((target * LYRIC_STEP)) -v s=$LYRIC_STEP 'BEGIN { exit !(p < t + s) }' ||
    fail "the position went to $now s, expected about $((target * LYRIC_STEP)) s"
  expect_sung_in_middle after-click
}
