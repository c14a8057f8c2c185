#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each from its seed folders for a fixed number of inputs with a fixed seed, so a run is
# repeatable. A crash or sanitizer report fails.
#   scripts/fuzz-smoke.sh [inputs per target, default 30000]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30000}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ is not installed; skipped"
  exit 0
fi
build=build-fuzz
flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -g -O1"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$flags" -DQX_BUILD_GUI=OFF -DQX_FUZZ_ENGINE=ON -DQX_WERROR=OFF >/dev/null
cmake --build "$build" --target fuzz_all
failed=0
for seeds in "$build"/fuzz/*.seeds; do
  target="${seeds%.seeds}"
  name=$(basename "$target")
  work=$(mktemp -d)
  mapfile -t dirs < <(grep -v '^$' "$seeds" | while read -r d; do [ -d "$d" ] && echo "$d"; done)
  echo "fuzz-smoke: $name, $runs inputs"
  if ! "$target" -seed=1 -runs="$runs" -max_total_time=120 -rss_limit_mb=4096 -timeout=10 -print_final_stats=0 \
       -artifact_prefix="$work/" "$work" "${dirs[@]}" >"$work/log" 2>&1; then
    echo "fuzz-smoke: $name FAILED"; tail -n 40 "$work/log"; failed=1
    mkdir -p "$build/artifacts" && cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$build/artifacts/" 2>/dev/null || true
  fi
  rm -rf "$work"
done
exit $failed
