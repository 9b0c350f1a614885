#!/usr/bin/env bash
# Builds the Windows program, prepares the demo base and runs the program on it under Wine.
# Without a display it runs under Xvfb, saves a screenshot of the launcher to
# build/run-screenshot.png and ends the program.
# ./run.sh --enter enters the demo base as "Кладовщик" instead; without a display it saves a
# screenshot of the shell to build/shell-screenshot.png and ends the program with the shell's
# exit-code request WM_APP+0x3C (exit code 19).
set -uo pipefail
cd "$(dirname "$0")"
root=$(pwd)
enter=0
for argument in "$@"; do
  case "$argument" in
    --enter) enter=1 ;;
    *) echo "unknown option: $argument" >&2; exit 2 ;;
  esac
done

source "$root/tools/scripts/setup.sh"
pelmora_install_packages || exit 1

# The x86_64 build of the program runs under the 64-bit Wine (this kind of machine cannot run
# 32-bit code); build/win32 holds the i686 program that is delivered.
build="$root/build/win64"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f "$build/CMakeCache.txt" ] && generator=()
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" --target pelmora_dovoruzudi pelmora_shell_probe || exit 1
program="$build/app/pelmora_dovoruzudi.exe"
probe="$build/tools/pelmora_shell_probe.exe"

# The demo base folder: its source tree from tools/demo_base, its data (1Zu7.DD and the DBF/CDX
# tables) written by the demo-base builder, a native tool built beside the program.
demo="$root/build/demo-base"
rm -rf "$demo" && mkdir -p "$demo" && cp -r "$root/tools/demo_base/." "$demo/" && rm -rf "$demo/data"
tools_build="$root/build/tools"
tools_generator=()
command -v ninja >/dev/null && tools_generator=(-G Ninja)
[ -f "$tools_build/CMakeCache.txt" ] && tools_generator=()
cmake -S "$root" -B "$tools_build" "${tools_generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DPELMORA_SANITIZE=OFF >/dev/null || exit 1
cmake --build "$tools_build" -j "$(nproc)" --target pelmora_demo_base || exit 1
"$tools_build/tools/pelmora_demo_base" --description "$root/tools/demo_base/data/demo_base.txt" \
  --output "$demo" || exit 1

headless=0
[ -z "${DISPLAY:-}" ] && headless=1
pelmora_start_wine || exit 1

# Register the base for the user where the legacy platform keeps its list; a UTF-16 .reg file
# keeps the Russian title intact whatever the locale.
demo_windows="$(pelmora_wine_path "$demo")"
[[ "$demo_windows" == *\\ ]] || demo_windows="$demo_windows\\"
reg_file="$root/build/demo-base.reg"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Zu\\1Zu7\\7.7\\Titles]\r\n'
  printf '"%s"="%s"\r\n' "${demo_windows//\\/\\\\}" "Демонстрационная база"
  printf '[HKEY_CURRENT_USER\\Software\\Pelmora77\\Dovoruzudi\\Settings]\r\n'
  printf '"LauncherLastDatabasePath"="%s"\r\n' "${demo_windows//\\/\\\\}"
} | iconv -f UTF-8 -t UTF-16 >"$reg_file"
# regedit returns when the keys are written; the server keeps running (persistent), so there is
# nothing to wait for.
"$PELMORA_WINE" regedit /S "$(pelmora_wine_path "$reg_file")" </dev/null >/dev/null 2>&1
# The demo run opens on the launcher alone: the offer to register the program for ERT and MXL is
# off in this private prefix until the user switches it on in the launcher's settings menu.
preferences='HKCU\Software\Pelmora77\Preferences'
if ! "$PELMORA_WINE" reg query "$preferences" /v CheckFileAssociations </dev/null >/dev/null 2>&1; then
  "$PELMORA_WINE" reg add "$preferences" /v CheckFileAssociations /t REG_DWORD /d 0 /f \
    </dev/null >/dev/null 2>&1
fi

# The demo user of the entry; the password is the demo base's own (tools/demo_base/data).
arguments=()
[ $enter = 1 ] && arguments=(--database "$demo_windows" --login "Кладовщик" --password "склад77")

if [ $headless = 0 ]; then
  "$PELMORA_WINE" "$program" "${arguments[@]}" </dev/null
  status=$?
  pelmora_stop_wine
  exit $status
fi

if [ $enter = 1 ]; then
  "$PELMORA_WINE" "$program" "${arguments[@]}" </dev/null >/dev/null 2>&1 &
  wine_pid=$!
  status=1
  if "$PELMORA_WINE" "$probe" wait 120000 </dev/null >/dev/null 2>&1; then
    sleep 2
    import -window root "$root/build/shell-screenshot.png" &&
      echo "screenshot: build/shell-screenshot.png"
    # WM_APP+0x3C: the shell closes the session and the program ends with exit code 19.
    "$PELMORA_WINE" "$probe" post 0x803C </dev/null >/dev/null 2>&1
    for _ in $(seq 1 100); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.2; done
    wait "$wine_pid"
    status=$?
    echo "program ended with exit code $status"
    [ $status = 19 ] && status=0
  else
    echo "the shell window did not appear" >&2
    kill "$wine_pid" 2>/dev/null
  fi
  pelmora_stop_wine
  exit $status
fi

"$PELMORA_WINE" "$program" </dev/null >/dev/null 2>&1 &
wine_pid=$!
shown=0
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q 'Pelmora: собственный runtime'; then
    shown=1
    break
  fi
  kill -0 "$wine_pid" 2>/dev/null || break
  sleep 0.3
done
status=1
if [ $shown = 1 ]; then
  sleep 2
  import -window root "$root/build/run-screenshot.png" && echo "screenshot: build/run-screenshot.png"
  # taskkill without /F asks the windows to close, so the program ends through its own path.
  "$PELMORA_WINE" taskkill /IM pelmora_dovoruzudi.exe </dev/null >/dev/null 2>&1
  for _ in $(seq 1 50); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.2; done
  wait "$wine_pid"
  status=$?
  echo "program ended with exit code $status"
else
  echo "the launcher window did not appear" >&2
  kill "$wine_pid" 2>/dev/null
fi
pelmora_stop_wine
exit $status
