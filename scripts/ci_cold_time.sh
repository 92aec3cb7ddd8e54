#!/usr/bin/env bash
# What a cold CI run pays: a fresh clone of the committed tree into a temporary folder, ccache
# off, the test build and the test run pinned to two cores (as on a 2-core CI machine). Prints the
# configure, build and test times. Packages are assumed installed (`make bootstrap`).
#
#   scripts/ci_cold_time.sh [REV]    REV defaults to HEAD
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

rev=${1:-HEAD}
cores=${CI_COLD_CORES:-0,1}
work=$(mktemp -d /tmp/kestrevan-cold.XXXXXX)
trap 'rm -rf "$work"' EXIT

git clone -q --no-hardlinks . "$work/src"
git -C "$work/src" checkout -q "$(git rev-parse "$rev")"

export CCACHE_DISABLE=1
pin=(taskset -c "$cores")
jobs=$(awk -F, '{ print NF }' <<<"$cores")

# Seconds spent by the command that follows; its output goes to a log beside the tree.
timed() {
    local label=$1 start end
    shift
    start=$(date +%s.%N)
    if ! "$@" >"$work/$label.log" 2>&1; then
        tail -40 "$work/$label.log" >&2
        # The tree goes when the script ends: keep what explains the failure.
        kept=$(mktemp -d /tmp/kestrevan-cold-failure.XXXXXX)
        cp "$work/$label.log" "$kept/"
        cp "$work/src/build/test/Testing/Temporary/LastTest.log" "$kept/" 2>/dev/null || true
        echo "ci_cold_time: $label failed; its logs are in $kept" >&2
        exit 1
    fi
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }'
}

cd "$work/src"
configure=$(timed configure "${pin[@]}" cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKESTREVAN_BUILD_TESTS=ON -DKESTREVAN_SANITIZE=ON)
build=$(timed build "${pin[@]}" cmake --build build/test -j "$jobs")
tests=$(timed test env -C build/test QT_QPA_PLATFORM=offscreen "${pin[@]}" ../../scripts/with_test_keyring.sh \
    ctest --output-on-failure -j "$jobs" --timeout 300)
entries=$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$work/test.log" | grep -Eo '[0-9]+$' || echo '?')
# Test cases that ran, from every process's own report in ctest's full log (one process may run
# many cases).
output=build/test/Testing/Temporary/LastTest.log
passed=$(grep -c '^\[       OK \]' "$output" || true)
skipped=$(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$output" || true)

mmss() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
echo "revision:   $(git rev-parse --short HEAD) (cores $cores, ccache off)"
echo "configure:  $(mmss "$configure")"
echo "build:      $(mmss "$build")"
echo "tests:      $(mmss "$tests") ($entries ctest entries; $passed test cases passed, $skipped skipped)"
echo "total:      $(mmss $((configure + build + tests)))"
