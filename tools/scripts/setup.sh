# Shared by ./test.sh and ./run.sh: installs what the builds need and runs the Wine server.
# Sourced, not run.

PELMORA_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 xvfb xauth x11-utils imagemagick cmake ninja-build
  ccache libgtest-dev libgmock-dev googletest libssl-dev libbenchmark-dev python3
  libdbd-xbase-perl python3-olefile python3-dbf libgsf-bin zlib1g-dev clang-format lld)
# Only the benchmark build (./test.sh --bench) links these: SQLite is the side-by-side baseline.
PELMORA_BENCH_PACKAGES=(libsqlite3-dev)

pelmora_install_packages() {
  local missing=() package
  for package in "${PELMORA_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local sudo=()
  [ "$(id -u)" != 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq >/dev/null || return 1
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null || return 1
}

# Wine: a private prefix, no debug output, no crash dialog (a crashing test must fail, not hang),
# one server started inside the X display before the first program.
# The tests and ./run.sh use the 64-bit Wine with the x86_64 build (build/win64): machines of
# this kind cannot execute 32-bit Linux code, which the 32-bit Wine needs. The i686 program
# (build/win32) is the deliverable and is built alongside.
PELMORA_WINE=/usr/lib/wine/wine64
PELMORA_WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG=-all
export WINEARCH=win64
export WINELOADER=$PELMORA_WINE
export WINESERVER=$PELMORA_WINESERVER
pelmora_xvfb_pid=""

pelmora_start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pelmora_xvfb_pid=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && return 0
      kill -0 "$pelmora_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    unset DISPLAY
  done
  echo "cannot start Xvfb" >&2
  return 1
}

pelmora_start_wine() {
  pelmora_start_display || return 1
  trap pelmora_stop_wine EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Preparing the Wine prefix $WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" "$PELMORA_WINE" wineboot -i </dev/null >/dev/null 2>&1
    "$PELMORA_WINESERVER" -w
    "$PELMORA_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1
    "$PELMORA_WINESERVER" -w
  fi
  "$PELMORA_WINESERVER" -p </dev/null >/dev/null 2>&1
  "$PELMORA_WINE" cmd /c exit </dev/null >/dev/null 2>&1
  return 0
}

# Windows path of a Unix path, for programs run under Wine.
pelmora_wine_path() {
  "$PELMORA_WINE" winepath -w "$1" 2>/dev/null
}

pelmora_stop_wine() {
  "$PELMORA_WINESERVER" -k >/dev/null 2>&1
  if [ -n "$pelmora_xvfb_pid" ]; then
    kill "$pelmora_xvfb_pid" 2>/dev/null
    wait "$pelmora_xvfb_pid" 2>/dev/null
    pelmora_xvfb_pid=""
  fi
}
