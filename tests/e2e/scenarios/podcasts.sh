# 我的播客 against the real player: a feed on loopback handed over by a second
# start, an episode left at 00:42 and taken up again at about 00:39 after a
# restart, and one downloaded and played with the feed's server gone.

PODCAST_ENTRY_Y=472

mpris() { playerctl -p sonabri "$@" 2>&1; }
mpris_playing() { [ "$(mpris status)" = Playing ]; }
# Seconds of a "playerctl position" reading, to whole tenths.
position_tenths() { awk -v p="$(mpris position)" 'BEGIN { printf "%d", p * 10 }'; }
position_past() { [ "$(position_tenths)" -ge "$1" ]; }

# The page's places: it lies right of the 200-pixel menu, under the 60-pixel header.
show_row_y() { echo $((WY + 60 + 128 + 42)); }
episode_row_y() { echo $((WY + 60 + 232 + 52 * $1 + 26)); }
play_x() { echo $((WX + WW - 54)); }
download_x() { echo $((WX + WW - 129)); }
not_white() { local p; p=$(pixel_at "$1" "$2"); [ -n "$p" ] && [ "$p" != "#FFFFFF" ]; }
episode_file() { find "$E2E_WORK/dl/Podcasts" -name '*.mp3' 2>/dev/null | head -1; }
downloaded() { [ -n "$(episode_file)" ]; }

make_feed() {
  local site=$E2E_WORK/site
  mkdir -p "$site/media"
  sox -q -n -r 22050 -c 1 -b 16 "$E2E_WORK/tone.wav" synth 90 sine 330 gain -10 &&
    lame --quiet -b 32 "$E2E_WORK/tone.wav" "$site/media/first.mp3" || fail "could not make the episodes"
  cp "$site/media/first.mp3" "$site/media/second.mp3"
  convert -size 200x200 gradient:'#EC4141'-'#7A1F8F' "$site/cover.png" 2>/dev/null
  cat >"$site/feed.xml" <<'FEED'
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel>
<title>Loopback Radio</title><itunes:author>Sonabri</itunes:author><itunes:image href="cover.png"/>
<item><guid>second</guid><title>Second</title><pubDate>Mon, 07 Dec 2026 20:00:00 GMT</pubDate>
<enclosure url="media/second.mp3" type="audio/mpeg"/><itunes:duration>1:30</itunes:duration></item>
<item><guid>first</guid><title>First</title><pubDate>Mon, 30 Nov 2026 20:00:00 GMT</pubDate>
<enclosure url="media/first.mp3" type="application/octet-stream"/><itunes:duration>90</itunes:duration></item>
</channel></rss>
FEED
  FEED_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  # A podcast host answers Range requests, as the player's seeks need; http.server alone does not.
  cat >"$E2E_WORK/serve.py" <<'SERVE'
import http.server, os, re, sys
class Ranged(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        match = re.match(r"bytes=(\d+)-(\d*)$", self.headers.get("Range", ""))
        if not match or not os.path.isfile(path):
            return super().send_head()
        size = os.path.getsize(path)
        start = int(match.group(1))
        end = min(int(match.group(2)) if match.group(2) else size - 1, size - 1)
        if start >= size:
            self.send_error(416)
            return None
        body = open(path, "rb")
        body.seek(start)
        self.send_response(206)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.send_header("Content-Length", str(end - start + 1))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        return body
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Ranged).serve_forever()
SERVE
  (cd "$site" && exec python3 "$E2E_WORK/serve.py" "$FEED_PORT" >"$E2E_WORK/feed-server.log" 2>&1) &
  FEED_PID=$!
  wait_until 15 curl -sf -o /dev/null "http://127.0.0.1:$FEED_PORT/feed.xml" || fail "the feed's server did not start"
}

start_podcasts_app() {
  start_app SONABRI_DOWNLOAD_DIR="$E2E_WORK/dl"
  wait_for_window
  read_geometry
}

# Opens the show from 我的播客 and plays episode $1 (0 the newest).
play_episode() {
  wait_until 20 not_white $((WX + 200 + 60)) "$(show_row_y)" || fail "the show is not listed on 我的播客"
  screenshot shows >/dev/null
  click $((WX + 500)) "$(show_row_y)"
  wait_until 10 not_white $((WX + 200 + 200)) "$(episode_row_y "$1")" || fail "the show's episodes are not listed"
  click "$(play_x)" "$(episode_row_y "$1")"
  wait_until 20 mpris_playing || fail "the episode does not play: $(mpris status)"
}

scenario_an_episode_resumes_after_a_restart_and_plays_offline() {
  command -v playerctl >/dev/null || skip "playerctl is not installed (tools/install-deps)"
  command -v sox >/dev/null && command -v lame >/dev/null || skip "sox and lame make the episodes"
  start_display
  start_session_bus
  make_feed
  start_podcasts_app
  # A feed link opened while the player runs: the second start hands it over and ends.
  env SONABRI_BACKEND=sdl "$E2E_BUILD/sonabri" --subscribe "http://127.0.0.1:$FEED_PORT/feed.xml" \
    >"$E2E_WORK/second.log" 2>&1 || fail "the second start ended with $?"
  play_episode 0
  screenshot episode-playing >/dev/null
  [ "$(mpris metadata xesam:title)" = Second ] || fail "MPRIS shows \"$(mpris metadata xesam:title)\""
  [ "$(mpris metadata xesam:artist)" = "Loopback Radio" ] || fail "MPRIS artist \"$(mpris metadata xesam:artist)\""
  # +30秒, then on to 00:42.
  local before
  before=$(position_tenths)
  click $((WX + 200 + 28 + 160)) $((WY + 60 + 187))
  wait_until 10 position_past $((before + 250)) || fail "+30秒 left the episode at $(position_tenths) tenths"
  wait_until 40 position_past 420 || fail "the episode did not reach 00:42: $(position_tenths) tenths"
  log "closed at $(position_tenths) tenths"
  click $((WX + WW - 32)) $((WY + 33))
  wait_for_exit 10
  [ "$APP_EXIT" -eq 0 ] || fail "exit code $APP_EXIT after the close button"

  start_podcasts_app
  open_menu_entry "$PODCAST_ENTRY_Y"
  play_episode 0
  local resumed
  resumed=$(position_tenths)
  log "resumed at $resumed tenths"
  [ "$resumed" -ge 385 ] && [ "$resumed" -le 420 ] || fail "resumed at $resumed tenths, expected about 390"

  click "$(download_x)" "$(episode_row_y 1)"
  wait_until 30 downloaded || fail "the episode was not downloaded into Podcasts/<show>/"
  log "downloaded $(episode_file)"
  kill "$FEED_PID"
  wait "$FEED_PID" 2>/dev/null
  click "$(play_x)" "$(episode_row_y 1)"
  wait_until 20 mpris_playing || fail "the downloaded episode does not play"
  [ "$(mpris metadata xesam:title)" = First ] || fail "MPRIS shows \"$(mpris metadata xesam:title)\""
  wait_until 20 position_past 20 || fail "the downloaded episode did not play on: $(position_tenths) tenths"
  screenshot offline >/dev/null
  stop_app
}
