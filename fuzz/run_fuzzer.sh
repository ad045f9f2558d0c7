#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a scratch copy of its seed corpus, so the corpus in
# the repository never changes. A finding is kept as <artifacts>/<target>-crash-... for replay:
#   <fuzz binary> <that file>
# usage: run_fuzzer.sh <fuzz binary> <seed corpus dir> <seconds> <artifacts dir>
set -euo pipefail
# TOLVANE_FUZZ_SECONDS in the environment overrides the seconds (scripts/fuzz 600).
binary=$1 seeds=$2 seconds=${TOLVANE_FUZZ_SECONDS:-$3} artifacts=$4
name=$(basename "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$seeds"/* "$work/corpus/" 2>/dev/null || true
if (cd "$work" && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/$name-" "$work/corpus" >"$work/log" 2>&1); then
  echo "$name: $(grep -E '^#[0-9]+ +DONE' "$work/log" | tail -1)"
else
  tail -n 40 "$work/log"
  echo "$name: FAILED; the input is in $artifacts" >&2
  exit 1
fi
