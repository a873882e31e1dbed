#!/bin/sh
# Runs a Windows program under Wine in the project's own prefix, creating the prefix on first
# use. Used as CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs the Windows tests through it.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -eu

: "${QUENDAL_WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/quendal/wineprefix}"
WINEPREFIX=$QUENDAL_WINEPREFIX
WINEDEBUG=${QUENDAL_WINEDEBUG:--all}
# No Mono or Gecko installer dialogs: nothing of ours needs them.
WINEDLLOVERRIDES="mscoree,mshtml="
WINELOADER=${WINELOADER:-/usr/lib/wine/wine64}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINELOADER

if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -f "$WINEPREFIX/.quendal-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Parallel test runs may all find the prefix missing; one creates it, the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.quendal-ready" ]; then
    "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
    # No X server: Wine's null display driver still creates windows (message boxes included),
    # unseen, so a test can find a box, read it and close it.
    "$WINELOADER" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.quendal-ready"
  fi
  flock -u 9
  exec 9>&-
fi

if [ "$#" -eq 0 ]; then
  exit 0
fi
exec "$WINELOADER" "$@"
