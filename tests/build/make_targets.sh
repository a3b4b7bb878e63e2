#!/usr/bin/env bash
# The Makefile's entry points build what each needs: `run` the program alone, `test` and `bench`
# everything (tests, benchmarks, e2e helpers), `package` the program and its package files. Checked on make's dry run, so nothing is built.
# Usage: make_targets.sh SOURCE_DIR
set -uo pipefail
src=$1
failures=0

# build_lines GOAL: the cmake --build commands that `make GOAL` would run.
build_lines() {
  make -n -C "$src" --no-print-directory "$1" PRESET=default 2>/dev/null | grep -E '^cmake --build'
}

expect() {  # expect NAME CONDITION
  if eval "$2"; then
    echo "PASS $1"
  else
    echo "FAIL $1"; failures=$((failures + 1))
  fi
}

run_lines=$(build_lines run)
echo "run builds: $run_lines"
expect "run builds something" '[ -n "$run_lines" ]'
expect "run builds only the pellio target" \
  '! grep -v -- "--target pellio\$" <<<"$run_lines" | grep -q .'

for goal in test bench; do
  lines=$(build_lines "$goal")
  echo "$goal builds: $lines"
  expect "$goal builds" '[ -n "$lines" ]'
  expect "$goal builds every target" '! grep -q -- "--target" <<<"$lines"'
done

# `package` builds the program and the files made for the package, then runs CPack.
package_lines=$(make -n -C "$src" --no-print-directory package PRESET=default 2>/dev/null)
echo "package runs: $package_lines"
expect "package builds the program and the package files" \
  'grep -q -- "^cmake --build .*--target pellio pellio_package_files\$" <<<"$package_lines"'
expect "package runs cpack in the build tree" 'grep -q "^cd build/default && cpack" <<<"$package_lines"'

# As many jobs as the machine has cores, unless JOBS says otherwise.
cores=$(getconf _NPROCESSORS_ONLN)
expect "build runs a job per core" "build_lines build | grep -q -- '-j $cores\$'"
expect "JOBS overrides the job count" \
  "make -n -C '$src' --no-print-directory build PRESET=default JOBS=7 2>/dev/null | grep -q -- '-j 7\$'"

[ "$failures" -eq 0 ]
