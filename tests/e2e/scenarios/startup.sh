# What the player's start maps: the sound and network libraries wait for
# their first use, so the first frame does not pay for them.

# True when the player's address space holds a file whose name matches `pattern`.
app_maps() { grep -q -- "$1" "/proc/$APP_PID/maps"; }

# The first frame comes without GStreamer or libcurl; the first click loads
# the sound device (GStreamer) and the first search libcurl, and the rows come.
scenario_sound_and_network_load_on_first_use() {
  start_display
  start_service
  start_app
  wait_for_window
  read_geometry
  screenshot "first-frame" >/dev/null
  app_maps 'libgstreamer-1\.0' && fail "GStreamer is mapped at the first frame"
  app_maps 'libcurl' && fail "libcurl is mapped at the first frame"
  app_maps 'sonabri-sound' && fail "the sound device is loaded at the first frame"
  search_and_wait_for_rows love || fail "no result rows for \"love\""
  wait_until 15 app_maps 'libgstreamer-1\.0' || fail "the first click did not load the sound device"
  app_maps 'sonabri-sound\.so' || fail "GStreamer is mapped without the sound module"
  app_maps 'libcurl' || fail "the search ran without libcurl mapped"
}
