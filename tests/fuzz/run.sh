#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, seeded
# from seeds/<target>/ and regressions/<target>/ (inputs that once crashed).
#   run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1/fuzz
seconds=${2:-8}
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build" -j2 >/dev/null
mkdir -p "$build/artifacts"
status=0
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus=$(mktemp -d)
  seeds=()
  for d in "$here/seeds/$name" "$here/regressions/$name"; do [ -d "$d" ] && seeds+=("$d"); done
  # Known crashers first, one by one, then a bounded search from the seeds.
  if [ -d "$here/regressions/$name" ] && [ -n "$(ls -A "$here/regressions/$name")" ]; then
    "$target" "$here/regressions/$name"/* >/dev/null 2>&1 || { echo "FAIL $name: a kept crash input crashes again"; status=1; }
  fi
  if "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-" "$corpus" "${seeds[@]}" >"$build/$name.log" 2>&1; then
    echo "ok   $name ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/$name.log" | awk '{print $2}') runs)"
  else
    echo "FAIL $name: see $build/$name.log and $build/artifacts/"; tail -30 "$build/$name.log"; status=1
  fi
  rm -rf "$corpus"
done
exit $status
