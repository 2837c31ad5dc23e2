#!/usr/bin/env bash
# Builds the tests of the threaded code with ThreadSanitizer in a build of its
# own and runs them: posting from work items, MCI's notify and a next stream
# joined to the playing one, song starts and searches superseding each other, the queue on ends of songs,
# personal FM's refills, listens sent to the listening server, playlist imports matched on a work item,
# downloads two at a time with a cancel, podcast feeds and episode downloads, files tagged at once, the media
# controls' bus thread (also on a frozen bus), the one-player claim's bus and socket threads,
# the real player closed by a signal or losing its display, the music service's rescans
# under requests, and its background loudness measurement.
#   run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1/tsan
flags="-fsanitize=thread -g -O1"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DSONABRI_WERROR=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j2 --target platform_tests mci_tests player_tests results_tests \
  queue_tests desktop_tests mymusic_tests downloads_tests scrobble_tests playlists_tests podcasts_tests sonabri \
  library_tests >/dev/null
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/suppressions.txt"
export SONABRI_BACKEND=headless SONABRI_AUDIO_SINK="fakesink sync=true"
# What the tests and the player write stays in the build folder.
export HOME=$build/home XDG_DATA_HOME=$build/home/data XDG_STATE_HOME=$build/home/state \
  XDG_CONFIG_HOME=$build/home/config XDG_CACHE_HOME=$build/home/cache
mkdir -p "$HOME"
# The players started below claim the session here, never in the user's runtime folder.
export XDG_RUNTIME_DIR=$build/home/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
cd "$root"
status=0
# Each test in a process of its own, as CTest runs them: the player's state is global.
run() {
  local program=$1 filter=$2 suite="" name tests=() failed=0
  while IFS= read -r name; do
    case $name in
      [![:space:]]*) suite=${name%% *} ;;
      *) name=${name#"${name%%[![:space:]]*}"}; tests+=("$suite${name%% *}") ;;
    esac
  done < <("$build/tests/$program" --gtest_list_tests --gtest_filter="$filter")
  : >"$build/$program.log"
  for name in "${tests[@]}"; do
    "$build/tests/$program" --gtest_filter="$name" >>"$build/$program.log" 2>&1 || { failed=1; echo "FAIL $program $name"; }
  done
  if [ $failed = 0 ]; then
    echo "ok   $program ($filter: ${#tests[@]} tests)"
  else
    echo "FAIL $program: see $build/$program.log"; grep -B5 -A40 "WARNING: ThreadSanitizer\|Failure" "$build/$program.log" | head -80; status=1
  fi
}
run platform_tests 'WindowTest.WorkItems*:DroppedMessageTest.*'
# (playbin, the generic chain, orders its own locks in a way ThreadSanitizer reports)
run mci_tests 'Notify.*:Follower.*:StreamLevels.AFollowersGainStartsOnItsFirstSample:StreamLevels.AChangeWhilePlaying*-Follower.NeedsAnMp3Leader'
# The HTTP source under playbin, interrupted from other threads: races only.
TSAN_OPTIONS="$TSAN_OPTIONS detect_deadlocks=0" run mci_tests 'Service/Formats.*'
run player_tests 'StartSongTest.*'
run results_tests 'DoubleClickTest.*:ResultsTest.ANewerSearch*'
run queue_tests '*'
run desktop_tests 'Mpris*:OnePlayer*:*RaisedOnTheBus*'
run mymusic_tests 'PersonalFmTest.*'
run playlists_tests 'PlaylistImportTest.*'
# Feeds fetched and episodes downloaded on work items while the player plays.
run podcasts_tests 'Listening.*:FeedFetch.*'
run downloads_tests 'DownloadQueueTest.*:DownloadFetchTest.ACancel*:DownloadTagsTest.*'
# Listens sent from work items, replies in the mailbox; secrets looked up from work items.
run scrobble_tests 'ListensTest.*:SecretStoreTest.*-ListensTest.AKilled*'
run library_tests 'StoredCatalogTest.RequestsAreAnswered*:IndexedSearchTest.*:MediaTest.ServesManyClientsAtOnce:SlowReaderTest.*:ChangingFileTest.AnAnswer*:ChangingFileTest.AResumeOfAFileChangedSinceItsScanIs404:UnwritableCatalogTest.RequestsAreAnswered*:LyricKeeper.*'
# The loudness measurement decodes through decodebin, which orders its own locks as playbin does: races only.
TSAN_OPTIONS="$TSAN_OPTIONS detect_deadlocks=0" run library_tests 'LoudnessMeterTest.*'

# The player on a real display with its signal watcher and bus thread running,
# ended as a session ends it: by SIGTERM (exit 0), also with its session bus
# frozen (SIGSTOP), or by its X server going away under it (exit 1); no report.
player_run() {
  local what=$1 expected=$2 log=$build/sonabri-${1// /-}.log display bus busPid pid code
  display=$(for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || { echo ":$n"; break; }; done)
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  busPid=$(echo "$bus" | tail -1)
  [ "$what" = "bus frozen" ] && kill -STOP "$busPid"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -1) SONABRI_BACKEND= \
    "$build/sonabri" >"$log" 2>&1 &
  pid=$!
  sleep 5
  if [ "$what" = "display lost" ]; then kill -KILL "$xvfb"; else kill -TERM "$pid" 2>/dev/null || true; fi
  code=0; wait "$pid" || code=$?
  [ "$what" = "display lost" ] && { wait "$xvfb" 2>/dev/null || true; }
  kill -CONT "$busPid" 2>/dev/null || true
  kill "$busPid" "$xvfb" 2>/dev/null || true
  if [ "$code" = "$expected" ] && ! grep -q "ThreadSanitizer" "$log"; then
    echo "ok   sonabri: $what"
  else
    echo "FAIL sonabri: $what (exit $code, expected $expected): see $log"; tail -40 "$log"; status=1
  fi
}
player_run "closed by SIGTERM" 0
player_run "bus frozen" 0
player_run "display lost" 1
exit $status
