#!/usr/bin/env bash
# Builds both builds and runs every test: native (sanitizers) first, then the Windows build
# under Wine. Prints each phase's wall time and CPU-minutes and ends with one line
# "N passed, N failed, N skipped".
#   ./test.sh [--native | --windows] [-R REGEX] [--bench] [--fuzz]
set -uo pipefail
cd "$(dirname "$0")"
root=$(pwd)

phase_native=1
phase_windows=1
phase_chosen=0
regex=""
bench=0
fuzz=0
while [ $# -gt 0 ]; do
  case "$1" in
    --native) phase_windows=0; phase_chosen=1 ;;
    --windows) phase_native=0; phase_chosen=1 ;;
    -R) regex="$2"; shift ;;
    --bench) bench=1 ;;
    --fuzz) fuzz=1 ;;
    *) echo "usage: $0 [--native|--windows] [-R REGEX] [--bench] [--fuzz]" >&2; exit 2 ;;
  esac
  shift
done

source "$root/tools/scripts/setup.sh"
pelmora_install_packages || exit 1

# PELMORA_JOBS caps the parallel compiles and tests, e.g. when several trees build at once.
jobs=${PELMORA_JOBS:-$(nproc)}
# Paths below the tree are hashed relative to it, so that a fresh clone reuses what another clone
# of this machine compiled (debug information then names the tree as ".", see cmake/pelmora.cmake).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# Tests that compare with an outside tool fail when it is missing: this script installs them all.
export PELMORA_OUTSIDE_TOOLS=required
passed=0
failed=0
skipped=0
phase_times=()

# Adds the test cases of every GoogleTest XML report in $1 to the totals; a test executable that
# failed in CTest without a failing case in its report (a crash, a leak report at exit) counts
# as one failed case.
count_results() {
  local results_dir=$1 junit=$2
  local counts
  counts=$(python3 "$root/tools/scripts/count_gtest.py" "$results_dir" "$junit") || counts="0 1 0"
  local counted
  read -r -a counted <<<"$counts"
  passed=$((passed + counted[0]))
  failed=$((failed + counted[1]))
  skipped=$((skipped + counted[2]))
}

# Sets cpu_seconds to the CPU seconds (user + system) of every finished child process of this
# shell so far: compilers, linkers, tests and the Wine processes that CTest started (the detached
# Wine server is not one). `times` runs in this shell: a subshell would see only its own children.
mkdir -p "$root/build"
times_file="$root/build/.test-times"
cpu_seconds=0
measure_cpu() {
  times >"$times_file"
  cpu_seconds=$(tail -n 1 "$times_file" | python3 -c '
import re, sys
total = 0.0
for minutes, seconds in re.findall(r"(\d+)m([\d.]+)s", sys.stdin.read()):
    total += int(minutes) * 60 + float(seconds)
print(int(total))')
}

# CPU seconds as CPU-minutes with one decimal.
cpu_minutes() { echo "$(($1 / 60)).$((($1 % 60) / 6))"; }

# Runs one phase ($2...) and notes its wall time and CPU-minutes under the name $1; returns the
# phase's status. A phase may hold timed steps of its own (named "  phase: step"): the list shows
# them before the phase.
timed_phase() {
  local name=$1 start_wall=$SECONDS start_cpu status
  shift
  measure_cpu
  start_cpu=$cpu_seconds
  "$@"
  status=$?
  measure_cpu
  phase_times+=("$name: $((SECONDS - start_wall)) s wall, $(cpu_minutes $((cpu_seconds - start_cpu))) CPU-minutes")
  return $status
}

# Every tracked C++ file must be formatted as .clang-format says; one failure names them all.
check_format() {
  git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  echo "== format"
  local unformatted
  unformatted=$(git -C "$root" ls-files -z '*.h' '*.cpp' |
    (cd "$root" && xargs -0 -r -n 40 -P 4 clang-format --dry-run --Werror 2>&1) |
    sed -nE 's/^([^ :]+):[0-9]+:[0-9]+: error:.*/\1/p' | sort -u)
  if [ -n "$unformatted" ]; then
    echo "not formatted as .clang-format says (fix with clang-format -i):" >&2
    echo "$unformatted" | sed 's/^/  /' >&2
    failed=$((failed + 1))
  fi
}

# The layering of the libraries: which may include which, and that only platform/ touches files
# (tools/scripts/check_layering.py says how). One failure naming every breach.
check_layering() {
  git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  echo "== layering"
  if ! python3 "$root/tools/scripts/check_layering.py" --self-test ||
    ! python3 "$root/tools/scripts/check_layering.py" "$root" >&2; then
    echo "the layering rules are broken (see tools/scripts/check_layering.py)" >&2
    failed=$((failed + 1))
  fi
}

run_native() {
  local build="$root/build/linux"
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  [ -f "$build/CMakeCache.txt" ] && generator=()
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug >/dev/null ||
    { failed=$((failed + 1)); return; }
  echo "== native build"
  if ! timed_phase "  native: build" cmake --build "$build" -j "$jobs"; then
    echo "native build failed" >&2
    failed=$((failed + 1))
    return
  fi
  echo "== native tests"
  local results="$build/test-results"
  rm -rf "$results" && mkdir -p "$results"
  local args=(--test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$results/ctest.xml")
  [ -n "$regex" ] && args+=(-R "$regex")
  timed_phase "  native: tests" env ASAN_OPTIONS=detect_leaks=1 ctest "${args[@]}"
  count_results "$results" "$results/ctest.xml"
}

# Configures and builds one cross build: $1 folder, $2 toolchain file, $3 tests ON/OFF.
build_windows() {
  local build=$1 toolchain=$2 tests=$3
  local generator=()
  command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DPELMORA_TESTS="$tests" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" >/dev/null && cmake --build "$build" -j "$jobs"
}

run_windows() {
  echo "== windows build (i686 program)"
  if ! timed_phase "  windows: i686 build" build_windows "$root/build/win32" toolchain-mingw32.cmake OFF; then
    echo "i686 windows build failed" >&2
    failed=$((failed + 1))
  fi
  echo "== windows build (x86_64, tests)"
  local build="$root/build/win64"
  if ! timed_phase "  windows: x86_64 build" build_windows "$build" toolchain-mingw64.cmake ON; then
    echo "x86_64 windows build failed" >&2
    failed=$((failed + 1))
    return
  fi
  echo "== windows tests (Wine)"
  pelmora_start_wine || { failed=$((failed + 1)); return; }
  local results="$build/test-results"
  rm -rf "$results" && mkdir -p "$results"
  local args=(--test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$results/ctest.xml")
  [ -n "$regex" ] && args+=(-R "$regex")
  timed_phase "  windows: tests" ctest "${args[@]}" </dev/null
  count_results "$results" "$results/ctest.xml"
  pelmora_stop_wine
}

# --bench and --fuzz alone build only those; with --native or --windows the tests run as well.
if [ $phase_chosen = 0 ] && { [ $bench = 1 ] || [ $fuzz = 1 ]; }; then
  phase_native=0
  phase_windows=0
fi
if [ $phase_native = 1 ] || [ $phase_windows = 1 ]; then
  check_format
  check_layering
fi
[ $phase_native = 1 ] && timed_phase native run_native
[ $phase_windows = 1 ] && timed_phase windows run_windows

if [ $bench = 1 ]; then
  build="$root/build/bench"
  pelmora_install_packages "${PELMORA_BENCH_PACKAGES[@]}" || exit 1
  generator=()
  command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON -DPELMORA_TESTS=OFF \
    -DPELMORA_SANITIZE=OFF >/dev/null && cmake --build "$build" -j "$jobs" || failed=$((failed + 1))
fi
if [ $fuzz = 1 ]; then
  build="$root/build/fuzz"
  pelmora_install_packages clang libclang-rt-14-dev || exit 1
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DPELMORA_FUZZ=ON -DPELMORA_SANITIZE=OFF -DPELMORA_TESTS=OFF >/dev/null &&
    cmake --build "$build" -j "$jobs" || failed=$((failed + 1))
fi

# Each phase's and the whole run's wall-clock time, builds and installs included.
for phase in "${phase_times[@]}"; do echo "$phase"; done
measure_cpu
echo "test.sh took $SECONDS s, $(cpu_minutes "$cpu_seconds") CPU-minutes"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
