#!/usr/bin/env bash
# Builds the tests of the files the player keeps (the session file and the
# user's store) with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# of its own and runs them: damaged, hostile and huge state files must be set
# aside without a fault either sanitizer reports.
#   run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1/asan
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DSONABRI_WERROR=OFF -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j2 --target session_tests store_tests >/dev/null
export ASAN_OPTIONS="detect_leaks=0 abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
export SONABRI_BACKEND=headless
# What the tests write stays in the build folder.
export HOME=$build/home XDG_DATA_HOME=$build/home/data XDG_STATE_HOME=$build/home/state \
  XDG_CONFIG_HOME=$build/home/config XDG_CACHE_HOME=$build/home/cache
mkdir -p "$HOME"
cd "$root"
status=0
for program in session_tests store_tests; do
  if "$build/tests/$program" >"$build/$program.log" 2>&1; then
    echo "ok   $program"
  else
    echo "FAIL $program: see $build/$program.log"
    grep -B5 -A40 "ERROR: AddressSanitizer\|runtime error\|Failure" "$build/$program.log" | head -80
    status=1
  fi
done
exit $status
