# The listener's playlists against the real player and service: a playlist made
# from the results keeps its order over a restart; a GBK .m3u imports with its
# Chinese titles; mpv plays the M3U8 and XSPF exports of downloaded songs.

COLLECT_ENTRY_Y=511
LOVE_IDS=(7349760061554990 4011087001211964 5739011254502875)

start_playlists_app() {
  export XDG_DATA_HOME="$E2E_WORK/data"
  start_app
  wait_for_window
  read_geometry
}

store() { sqlite3 "$E2E_WORK/data/sonabri/user.sqlite" "$1" 2>/dev/null; }
entry_ids() { store "SELECT group_concat(id, ' ') FROM (SELECT id FROM playlist_entries ORDER BY playlist, position)"; }
playlist_count() { store "SELECT count(*) FROM playlists"; }
entries_are() { [ "$(entry_ids)" = "$1" ]; }

search_love() {
  click $((WX + 370)) $((WY + 28))
  type_text love
  key Return
  wait_for_rows
}

row_centre_y() { echo $((WY + 60 + 152 + 34 * ($1 - 1) + 17)); }
collection_row_y() { echo $((WY + 60 + 122 + 64 * ($1 - 1) + 32)); }
started_songs() { grep -E '^[0-9]+$' "$E2E_WORK/app.log" || true; }
last_started_is() { [ "$(started_songs | tail -n1)" = "$1" ]; }

# The row menu's "添加到歌单" (its last entry on the results) and, in its submenu, entry `n` (1: 新建歌单…).
add_row_to_playlist() {
  local row=$1 n=$2 i
  mouse_move $((WX + 500)) "$(row_centre_y "$row")"
  xdotool click 3; sleep 0.3
  key Up Right
  for ((i = 1; i < n; i++)); do key Down; done
  key Return
}

open_collection() {
  open_menu_entry "$COLLECT_ENTRY_Y"
}

scenario_a_playlist_from_the_results_keeps_its_order_after_a_restart() {
  start_display
  start_service
  start_playlists_app
  search_love
  add_row_to_playlist 1 1
  # The name dialog: typed, then Enter.
  sleep 0.3
  type_text "Night Run"
  key Return
  wait_until 10 entries_are "${LOVE_IDS[0]}" || fail "新建歌单 did not make a playlist of the first row: $(entry_ids)"
  add_row_to_playlist 2 2
  add_row_to_playlist 3 2
  add_row_to_playlist 2 2  # the same song again stands twice
  wait_until 10 entries_are "${LOVE_IDS[0]} ${LOVE_IDS[1]} ${LOVE_IDS[2]} ${LOVE_IDS[1]}" ||
    fail "rows added to the playlist: $(entry_ids)"
  [ "$(store 'SELECT name FROM playlists')" = "Night Run" ] || fail "the playlist's name: $(store 'SELECT name FROM playlists')"
  open_collection
  screenshot collection-page >/dev/null
  double_click $((WX + 400)) "$(collection_row_y 1)"
  wait_until 10 row_is 1 "$ODD_ROW" || fail "the playlist page shows no rows"
  screenshot playlist-page >/dev/null
  # The third row dragged onto the first.
  drag $((WX + 500)) "$(row_centre_y 3)" $((WX + 500)) "$(row_centre_y 1)"
  wait_until 10 entries_are "${LOVE_IDS[2]} ${LOVE_IDS[0]} ${LOVE_IDS[1]} ${LOVE_IDS[1]}" ||
    fail "the drag did not reorder the playlist: $(entry_ids)"
  # Delete removes the selected entry (the moved one sits selected at the top); never a file.
  click $((WX + 500)) "$(row_centre_y 4)"
  key Delete
  wait_until 10 entries_are "${LOVE_IDS[2]} ${LOVE_IDS[0]} ${LOVE_IDS[1]}" ||
    fail "Delete did not remove the fourth entry: $(entry_ids)"
  stop_app
  start_playlists_app
  open_collection
  double_click $((WX + 400)) "$(collection_row_y 1)"
  wait_until 10 row_is 1 "$ODD_ROW" || fail "the playlist page shows no rows after a restart"
  screenshot playlist-after-restart >/dev/null
  double_click $((WX + 500)) "$(row_centre_y 1)"
  wait_until 10 last_started_is "${LOVE_IDS[2]}" ||
    fail "the first row after a restart did not play the song dragged there: $(started_songs | tail -n1)"
}

# Songs with Chinese titles, named by their files in a folder of the scenario's own.
make_music() {
  MUSIC="$E2E_WORK/music"
  mkdir -p "$MUSIC/lists"
  cp "$E2E_ROOT/demo/music/01-yequ.mp3" "$E2E_ROOT/demo/music/02-xiaye-de-feng.mp3" \
    "$E2E_ROOT/demo/music/03-yexing-lieche.mp3" "$MUSIC/"
  # Written in GBK, as a player on a Chinese Windows system writes .m3u.
  printf '#EXTM3U\n#EXTINF:20,林小雨 - 夜曲\n../01-yequ.mp3\n#EXTINF:18,林小雨 - 夏夜的风\n%s/02-xiaye-de-feng.mp3\n#EXTINF:20,林小雨 - 夜行列车\nfile://%s/03-yexing-lieche.mp3\n#EXTINF:10,某人 - 不存在的歌\n../不存在.mp3\n' \
    "$MUSIC" "$MUSIC" | iconv -f UTF-8 -t GBK >"$MUSIC/lists/gbk.m3u"
}

type_in_dialog() {
  sleep 0.3
  key ctrl+a
  type_text "$1"
  key Return
}

titles() { store "SELECT group_concat(coalesce(nullif(text, ''), title), '|') FROM (SELECT * FROM playlist_entries ORDER BY position)"; }
titles_are() { [ "$(titles)" = "$1" ]; }
downloaded_count() { find "$HOME/Music/Sonabri" -maxdepth 1 -name '*.mp3' 2>/dev/null | wc -l; }
file_ready() { [ -s "$1" ]; }

scenario_a_gbk_m3u_imports_and_mpv_plays_the_exports() {
  command -v mpv >/dev/null || skip "mpv is not installed"
  command -v xmllint >/dev/null || skip "xmllint is not installed"
  # A service on loopback plays its songs from files here, which are never downloaded: this one
  # answers on another address, as one elsewhere would.
  local other
  other=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -m1 -E '^[0-9]+(\.[0-9]+){3}$') ||
    skip "this machine has no address but loopback"
  make_music
  start_display
  SERVICE_HOST=$other start_service "$MUSIC"
  start_playlists_app
  open_collection
  screenshot collection-empty >/dev/null
  # "导入歌单…", the white pill.
  click $((WX + 200 + 28 + 140 + 10 + 65)) $((WY + 60 + 28 + 57))
  type_in_dialog "$MUSIC/lists/gbk.m3u"
  wait_until 20 titles_are "夜曲|夏夜的风|月光下的夜行列车|某人 - 不存在的歌" ||
    fail "the GBK playlist's titles after its import: $(titles)"
  [ "$(store 'SELECT count(*) FROM playlist_entries WHERE id <> 0')" = 3 ] ||
    fail "the three files of the served folder were not matched: $(store 'SELECT id, text FROM playlist_entries')"
  grep -q "read as GB18030" "$E2E_WORK/app.log" || fail "the log does not say which encoding the .m3u was read in"
  double_click $((WX + 400)) "$(collection_row_y 1)"
  wait_until 10 row_is 1 "$ODD_ROW" || fail "the imported playlist's page shows no rows"
  screenshot imported-playlist >/dev/null
  # "下载全部", then both exports from the playlist's menu on 我的收藏.
  click $((WX + 200 + 28 + 140 + 10 + 65)) $((WY + 60 + 28 + 57))
  wait_until 60 test "$(downloaded_count)" -ge 3 || fail "下载全部 downloaded $(downloaded_count) of 3 songs"
  local m3u8="$HOME/Music/gbk.m3u8" xspf="$HOME/Music/gbk.xspf"
  for target in "$m3u8" "$xspf"; do
    open_collection
    mouse_move $((WX + 400)) "$(collection_row_y 1)"
    xdotool click 3; sleep 0.3
    key Down Down Down Return
    type_in_dialog "$target"
    wait_until 20 file_ready "$target" || fail "no export at $target: $(tail -n3 "$E2E_WORK/app.log")"
  done
  grep -q '???' "$m3u8" "$xspf" && fail "an export holds ???"
  grep -q '^Sonabri/' "$m3u8" || fail "the M3U8 does not name the downloads relative to its folder: $(cat "$m3u8")"
  # mpv plays the M3U8 and names each song it plays, in order.
  (cd "$E2E_WORK" && timeout 120 mpv --no-config --no-video --ao=null --msg-level=all=v --length=1 "$m3u8" \
    >"$E2E_WORK/mpv-m3u8.log" 2>&1) || fail "mpv failed on the M3U8: $(tail -n5 "$E2E_WORK/mpv-m3u8.log")"
  local played
  played=$(grep -o 'Playing: .*' "$E2E_WORK/mpv-m3u8.log" | grep -v '\.m3u8$' | sed 's/^Playing: //')
  [ "$(echo "$played" | wc -l)" = 3 ] || fail "mpv played from the M3U8: $played"
  local file
  while read -r file; do
    echo "$played" | grep -qF "Sonabri/$file" || fail "mpv did not play the download $file from the M3U8: $played"
  done < <(ls "$HOME/Music/Sonabri")
  echo "$played" | grep -q '月光下的夜行列车' || fail "mpv did not name the Chinese titles: $played"
  # mpv 0.35 reads no XSPF itself: the file must be well-formed XML, and mpv plays each location it names.
  xmllint --noout --nonet "$xspf" || fail "the XSPF is not well-formed"
  local location n
  for n in 1 2 3; do
    location=$(xmllint --nonet --xpath "string(//*[local-name()='track'][$n]/*[local-name()='location'])" "$xspf")
    [ -n "$location" ] || fail "the XSPF's track $n names no location: $(cat "$xspf")"
    case "$location" in file://*|http*) ;; *) location="file://$(dirname "$xspf")/$location" ;; esac
    timeout 60 mpv --no-config --no-video --ao=null --length=1 --msg-level=all=v "$location" >"$E2E_WORK/mpv-xspf.log" 2>&1 ||
      fail "mpv could not play the XSPF's $location"
    local title
    title=$(xmllint --nonet --xpath "string(//*[local-name()='track'][$n]/*[local-name()='title'])" "$xspf")
    grep -q "Opening done: .*/Sonabri/.* - $title\.mp3" "$E2E_WORK/mpv-xspf.log" ||
      fail "mpv did not open the download of $title at $location"
  done
  local count
  count=$(xmllint --nonet --xpath "count(//*[local-name()='track'])" "$xspf")
  [ "$count" = 3 ] || fail "the XSPF named $count songs, expected 3: $(cat "$xspf")"
}
