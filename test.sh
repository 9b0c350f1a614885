#!/usr/bin/env bash
# Builds both builds and runs every test: native (sanitizers) first, then the Windows build
# under Wine. Ends with one line "N passed, N failed".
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
passed=0
failed=0

# Adds the test cases of every GoogleTest XML report in $1 to the totals; a test executable that
# failed in CTest without a failing case in its report (a crash, a leak report at exit) counts
# as one failed case.
count_results() {
  local results_dir=$1 junit=$2
  local counts
  counts=$(python3 "$root/tools/scripts/count_gtest.py" "$results_dir" "$junit") || counts="0 1"
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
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

run_native() {
  local build="$root/build/linux"
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  [ -f "$build/CMakeCache.txt" ] && generator=()
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug >/dev/null ||
    { failed=$((failed + 1)); return; }
  echo "== native build"
  if ! cmake --build "$build" -j "$jobs"; then
    echo "native build failed" >&2
    failed=$((failed + 1))
    return
  fi
  echo "== native tests"
  local results="$build/test-results"
  rm -rf "$results" && mkdir -p "$results"
  local args=(--test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$results/ctest.xml")
  [ -n "$regex" ] && args+=(-R "$regex")
  ASAN_OPTIONS=detect_leaks=1 ctest "${args[@]}"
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
  if ! build_windows "$root/build/win32" toolchain-mingw32.cmake OFF; then
    echo "i686 windows build failed" >&2
    failed=$((failed + 1))
  fi
  echo "== windows build (x86_64, tests)"
  local build="$root/build/win64"
  if ! build_windows "$build" toolchain-mingw64.cmake ON; then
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
  # Wine now and then fails to start a child process under heavy load (CreateProcess error
  # 1359); a group that fails runs once more, and its first failure stays in the log above.
  args+=(--repeat until-pass:2)
  ctest "${args[@]}" </dev/null
  count_results "$results" "$results/ctest.xml"
  pelmora_stop_wine
}

# --bench and --fuzz alone build only those; with --native or --windows the tests run as well.
if [ $phase_chosen = 0 ] && { [ $bench = 1 ] || [ $fuzz = 1 ]; }; then
  phase_native=0
  phase_windows=0
fi
[ $phase_native = 1 ] || [ $phase_windows = 1 ] && check_format
[ $phase_native = 1 ] && run_native
[ $phase_windows = 1 ] && run_windows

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

# The whole run's wall-clock time, builds and installs included.
echo "test.sh took $SECONDS s"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
