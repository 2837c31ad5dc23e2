# The installed program as a desktop user meets it: laid out under a prefix,
# started from any folder and from the menu, sized by the desktop's DPI, and
# packaged as a .deb.

APP_ID=org.sonabri.Sonabri
ICON_RED=0xffec4141

# Installs the build under $E2E_WORK/prefix; sets PREFIX.
install_prefix() {
  PREFIX=$E2E_WORK/prefix
  cmake --install "$E2E_BUILD" --prefix "$PREFIX" >"$E2E_WORK/install.log" 2>&1 ||
    fail "cmake --install failed (see install.log)"
}

# Fails unless the six menu pictures of "我的音乐" are drawn: the column left of
# the labels holds their ink and nothing else.
expect_menu_pictures() {
  local shot=$1 x=$((WX + 19)) y=$((WY + 305)) w=18 h=215 white
  white=$(count_colour "$shot" "$x" "$y" "$w" "$h" "#FFFFFF")
  [ $((w * h - white)) -ge 100 ] || fail "menu pictures missing: $((w * h - white)) inked pixels where six pictures go"
}

# Fails unless the window carries the program's icon (the red disc) and class.
expect_window_icon_and_class() {
  local red
  red=$(xprop -id "$APP_WIN" -notype -f _NET_WM_ICON 32x _NET_WM_ICON | tr ',' '\n' | grep -c "$ICON_RED" || true)
  [ "$red" -ge 1000 ] || fail "window icon missing: $red red pixels in _NET_WM_ICON"
  xprop -id "$APP_WIN" WM_CLASS | grep -q "\"$APP_ID\", \"$APP_ID\"" ||
    fail "window class is $(xprop -id "$APP_WIN" WM_CLASS), expected $APP_ID"
}

# Starts the program given from an empty folder far from the project and checks
# what a user sees first: the window, its icon, the menu pictures.
expect_player_runs_from_elsewhere() {
  mkdir -p "$E2E_WORK/elsewhere"
  APP_PROGRAM=$1 APP_DIR=$E2E_WORK/elsewhere start_app
  wait_for_window
  read_geometry
  expect_menu_pictures "$(screenshot installed)"
  expect_window_icon_and_class
}

scenario_installed_files_validate() {
  command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed"
  command -v appstreamcli >/dev/null || skip "appstreamcli is not installed"
  install_prefix
  local file size
  for file in bin/sonabri bin/sonabri-library share/sonabri/res/ico/sonabri_logoS.ico \
              share/sonabri/res/emf/heart.emf share/sonabri/res/emf/heart_grey.emf \
              share/icons/hicolor/scalable/apps/$APP_ID.svg; do
    [ -s "$PREFIX/$file" ] || fail "$file is not installed"
  done
  for size in 16 32 48 64 128 256; do
    file=$PREFIX/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    [ "$(identify -format '%wx%h' "$file" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}px icon at $file"
  done
  local desktop=$PREFIX/share/applications/$APP_ID.desktop metainfo=$PREFIX/share/metainfo/$APP_ID.metainfo.xml
  desktop-file-validate "$desktop" >"$E2E_WORK/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$E2E_WORK/validate.log")"
  appstreamcli validate --no-net "$metainfo" >"$E2E_WORK/validate.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$E2E_WORK/validate.log")"
  # The menu finds the icon and the program, and matches the window to the entry.
  grep -qx "Icon=$APP_ID" "$desktop" || fail "the desktop entry names another icon"
  grep -qx "StartupWMClass=$APP_ID" "$desktop" || fail "the desktop entry names another window class"
  [ -x "$PREFIX/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" ] || fail "Exec= is not the installed program"
  grep -q "<id>$APP_ID</id>" "$metainfo" && grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop<" "$metainfo" ||
    fail "the metadata names another id or desktop entry"
  grep -q "<caption>" "$metainfo" && grep -q "<release " "$metainfo" || fail "the metadata lacks a screenshot caption or a release"
}

scenario_installed_player_runs_from_any_folder() {
  install_prefix
  start_display
  expect_player_runs_from_elsewhere "$PREFIX/bin/sonabri"
}

# The desktop's logical DPI sizes the window, never the monitor's physical one:
# this display claims 144 physical DPI.
scenario_window_size_follows_desktop_dpi() {
  command -v xrdb >/dev/null || skip "xrdb is not installed"
  start_display "$E2E_SCREEN" -dpi 144
  local setting expected cases=(
    "none:1022x670"
    "Xft.dpi: 144:1533x1005"
    "Xft.dpi: 144 and SONABRI_DPI=120:1277x837"
  )
  for setting in "${cases[@]}"; do
    expected=${setting##*:}
    rm -rf "$XDG_STATE_HOME"   # each case at the default size, not the size the last one left
    case $setting in
      none*) start_app ;;
      *SONABRI_DPI=120*) start_app SONABRI_DPI=120 ;;
      *) echo "Xft.dpi: 144" | xrdb -nocpp -merge; start_app ;;
    esac
    wait_for_window
    read_geometry
    [ "${WW}x${WH}" = "$expected" ] || fail "with ${setting%:*} the window is ${WW}x${WH}, expected $expected"
    stop_app
  done
}

# Started from the menu with nothing set up, the player starts the installed
# service on the user's music folder (from user-dirs.dirs), and stops it on exit.
scenario_menu_launch_serves_the_music_folder() {
  local address=127.0.0.1:4917
  port_in_use 4917 && skip "something already listens on $address"
  install_prefix
  local home=$E2E_WORK/home
  mkdir -p "$home/.config" "$home/Songs"
  cp "$E2E_ROOT"/demo/music/*.mp3 "$home/Songs/"
  echo 'XDG_MUSIC_DIR="$HOME/Songs"' >"$home/.config/user-dirs.dirs"
  start_display
  (cd "$home" && exec env -u SONABRI_API_HOST -u SONABRI_MEDIA_BASE HOME="$home" XDG_CONFIG_HOME= \
      SONABRI_AUDIO_SINK="fakesink sync=true" "$PREFIX/bin/sonabri" >"$E2E_WORK/app.log" 2>&1) &
  APP_PID=$!
  wait_for_window
  read_geometry
  SONABRI_API_HOST=$address
  wait_until 20 service_answers || fail "no music service answers on $address (see app.log)"
  local service
  service=$(pgrep -P "$APP_PID" -x sonabri-library) || fail "the service is not the player's child"
  search_and_wait_for_rows "love" || fail "a search for \"love\" listed nothing"
  [ "$(curl -s "http://$address/search?limit=12&keywords=love" | grep -o '"duration"' | wc -l)" -ge 3 ] ||
    fail "the service does not serve the songs of the music folder"
  stop_app
  service_gone() { ! kill -0 "$service" 2>/dev/null; }
  wait_until 5 service_gone || { kill "$service"; fail "the service outlived the player"; }
}

# The .deb: its dependencies resolve on this Debian, it holds the installed
# layout, and its player starts (unpacked, so the machine stays as it was).
scenario_deb_package_installs_and_starts() {
  command -v cpack >/dev/null && command -v dpkg-shlibdeps >/dev/null || skip "cpack or dpkg-shlibdeps is missing"
  local out=$E2E_WORK/package deb
  (cd "$E2E_BUILD" && cpack -G DEB -B "$out") >"$E2E_WORK/cpack.log" 2>&1 || fail "cpack failed (see cpack.log)"
  deb=$(ls "$out"/sonabri_*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || fail "cpack made no sonabri_*.deb"
  local info contents
  info=$(dpkg-deb --info "$deb")
  for need in libsdl2-2.0-0 libcairo2 libpango-1.0-0 libgstreamer1.0-0 libcurl4 libtag1v5 libx11-6 \
              fonts-wqy-microhei gstreamer1.0-plugins-good; do
    grep -q "^ Depends:.*\b$need\b" <<<"$info" || fail "Depends lacks $need: $(grep '^ Depends' <<<"$info")"
  done
  contents=$(dpkg-deb --contents "$deb")
  for file in ./usr/bin/sonabri ./usr/bin/sonabri-library ./usr/share/applications/$APP_ID.desktop \
              ./usr/share/metainfo/$APP_ID.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/$APP_ID.png \
              ./usr/share/sonabri/res/emf/heart.emf ./usr/lib/sonabri/sonabri-sound.so; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
  done
  apt-get install --simulate "$deb" >"$E2E_WORK/apt.log" 2>&1 || fail "apt cannot install the package (see apt.log)"
  dpkg-deb -x "$deb" "$E2E_WORK/root"
  start_display
  expect_player_runs_from_elsewhere "$E2E_WORK/root/usr/bin/sonabri"
  # The first press loads the sound device: the package's own module.
  click $((WX + 356)) $((WY + 28))
  packaged_module_loaded() { grep -q " $E2E_WORK/root/usr/lib/sonabri/sonabri-sound.so\$" "/proc/$APP_PID/maps"; }
  wait_until 15 packaged_module_loaded || fail "the packaged player did not load its sound module"
}
