#!/usr/bin/env bash
# Builds the tests of the threaded code with ThreadSanitizer in a build of its
# own and runs them: posting from work items, MCI's notify, song starts and
# searches superseding each other.
#   run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1/tsan
flags="-fsanitize=thread -g -O1"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j2 --target platform_tests mci_tests player_tests results_tests >/dev/null
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/suppressions.txt"
export SONABRI_BACKEND=headless SONABRI_AUDIO_SINK="fakesink sync=true"
cd "$root"
status=0
run() {
  local program=$1 filter=$2
  if "$build/tests/$program" --gtest_filter="$filter" >"$build/$program.log" 2>&1; then
    echo "ok   $program ($filter)"
  else
    echo "FAIL $program: see $build/$program.log"; tail -40 "$build/$program.log"; status=1
  fi
}
run platform_tests 'WindowTest.WorkItems*'
run mci_tests 'Notify.*'
run player_tests 'StartSongTest.*'
run results_tests 'DoubleClickTest.*:ResultsTest.ANewerSearch*'
exit $status
