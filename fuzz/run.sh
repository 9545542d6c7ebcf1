#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 30):
#   fuzz/run.sh [SECONDS]
# Seeds come from the shipped content, fuzz/seeds/scene (deep nesting, non-finite numbers) and the save
# documents of fuzz/seeds/save; findings (crash-*, leak-*,
# timeout-*) land in build/fuzz/findings/<target>/ and fail the run. The corpus grows in
# build/fuzz/corpus/<target>/ and is reused by the next run.
set -euo pipefail
seconds=${1:-30}
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${SKYCROWD_FUZZ_DIR:-$root/build/fuzz}"
jobs=$(nproc)

CXX="${CXX_FUZZ:-clang++}" cmake -S "$root/fuzz" -B "$out" -G Ninja >/dev/null
cmake --build "$out" -j "$jobs" --target fuzz_save fuzz_scene

# Seeds: every scene, template and data file, and save documents (the default one, an old one, broken ones).
mkdir -p "$out/seeds/scene" "$out/seeds/save" "$out/corpus/scene" "$out/corpus/save"
find "$root/content" -name '*.json' ! -name build.json ! -name layers.json -exec cp {} "$out/seeds/scene/" \;
# Files at the loader's limits: nested tens of thousands deep, numbers beyond a float or an int.
cp "$root"/fuzz/seeds/scene/* "$out/seeds/scene/"
cp "$root"/fuzz/seeds/save/* "$out/seeds/save/"
# Tokens of the content's keys and type names help the mutator reach the loader's checks.
grep -rhoE '"[A-Za-z_][A-Za-z0-9_.]*"' "$root/content" | sort -u > "$out/scene.dict"
cat "$root/fuzz/json.dict" >> "$out/scene.dict"

status=0
for target in save scene; do
  findings="$out/findings/$target"
  mkdir -p "$findings"
  dict=()
  [ "$target" = scene ] && dict=(-dict="$out/scene.dict")
  [ "$target" = save ] && dict=(-dict="$root/fuzz/json.dict")
  echo "== fuzz_$target for ${seconds}s"
  if ! "$out/fuzz_$target" "$out/corpus/$target" "$out/seeds/$target" "${dict[@]}" \
      -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$findings/" 2>"$out/fuzz_$target.log"; then
    status=1
    echo "fuzz_$target found a fault; see $out/fuzz_$target.log and $findings/"
  fi
  grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$out/fuzz_$target.log" || true
done
exit $status
