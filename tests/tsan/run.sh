#!/usr/bin/env bash
# Builds the tests of the threaded code with ThreadSanitizer in a build of its
# own and runs them: posting from work items, MCI's notify, song starts and
# searches superseding each other, the queue on ends of songs, the media
# controls' bus thread, the real player closed by a signal, and the music
# service's rescans under requests.
#   run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1/tsan
flags="-fsanitize=thread -g -O1"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j2 --target platform_tests mci_tests player_tests results_tests \
  queue_tests desktop_tests sonabri library_tests >/dev/null
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/suppressions.txt"
export SONABRI_BACKEND=headless SONABRI_AUDIO_SINK="fakesink sync=true"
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
run mci_tests 'Notify.*'
run player_tests 'StartSongTest.*'
run results_tests 'DoubleClickTest.*:ResultsTest.ANewerSearch*'
run queue_tests '*'
run desktop_tests 'Mpris*'
run library_tests 'StoredCatalogTest.RequestsAreAnswered*:IndexedSearchTest.*:MediaTest.ServesManyClientsAtOnce'

# The player on a real display with its signal watcher and bus thread running,
# ended by SIGTERM as a logout ends it: exit 0 and no report.
signal_run() {
  local log=$build/sonabri.log display bus pid code
  display=$(for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || { echo ":$n"; break; }; done)
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -1) SONABRI_BACKEND= \
    "$build/sonabri" >"$log" 2>&1 &
  pid=$!
  sleep 5
  kill -TERM "$pid" 2>/dev/null || true
  code=0; wait "$pid" || code=$?
  kill "$(echo "$bus" | tail -1)" "$xvfb" 2>/dev/null || true
  if [ "$code" = 0 ] && ! grep -q "ThreadSanitizer" "$log"; then
    echo "ok   sonabri closed by SIGTERM"
  else
    echo "FAIL sonabri closed by SIGTERM (exit $code): see $log"; tail -40 "$log"; status=1
  fi
}
signal_run
exit $status
