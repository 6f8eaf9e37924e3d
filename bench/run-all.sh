#!/usr/bin/env bash
# Runs every benchmark program in the given folder, then prints the summary lines
# (`ratio`, `throughput`, `memory`) that each program wrote, together at the end.
set -euo pipefail
bindir=$1
shift # anything after the folder goes to every program (--benchmark_filter=..., say)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
for prog in "$bindir"/bench_*; do
  [ -x "$prog" ] || continue
  echo "== $(basename "$prog")"
  HUSHLEAF_BENCH_SUMMARY=$summary "$prog" "$@"
done
echo
echo "== summary"
cat "$summary"
