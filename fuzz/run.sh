#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz, clang) and fuzzes each for SECONDS,
# starting from its seed corpus in fuzz/corpus/<target>/ and working in a
# temporary copy, so that nothing generated lands in the repository.
# Fails on the first crash or broken property, whose input is kept in
# $FUZZ_ARTIFACTS (default: a temporary folder) and printed.
#   bash fuzz/run.sh SECONDS [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [target...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_str_to_float fuzz_str_to_int fuzz_parameter_reader fuzz_expression)

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=${FUZZ_ARTIFACTS:-$work/artifacts}
mkdir -p "$artifacts"

for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target/"
  log="$work/$target.log"
  echo "== $target: ${seconds}s"
  if ! build-fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/"$target".dict -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$work/$target" >"$log" 2>&1; then
    grep -A3 -E 'property failed|ERROR|SUMMARY' "$log" | head -40 || tail -40 "$log"
    echo "$target failed; its input is in $artifacts:" && ls "$artifacts"
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb' "$log"
  echo "corpus: $(ls "$work/$target" | wc -l) inputs"
done
