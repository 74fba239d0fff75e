# Shared set-up for scripts/test, scripts/run and scripts/bench.
# Installs what is missing, builds, and gives every run its own Wine prefix,
# HOME and Xvfb display, which pw_env_stop tears down again.

PW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PW_PACKAGES="cmake ninja-build g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 xvfb imagemagick googletest binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 python3 python3-yaml fonts-dejavu-core fonts-droid-fallback"

pw_log() { printf '== %s\n' "$*" >&2; }
. "$PW_ROOT/scripts/fuse-fixtures.sh"

# A prefix of an unprivileged user, for tests of folders it cannot write.
. "$PW_ROOT/scripts/unprivileged-prefix.sh"

pw_ensure_packages() {
  local missing=0
  for c in python3 cmake ninja x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix /usr/lib/wine/wine64 wine Xvfb import x86_64-w64-mingw32-strip i686-w64-mingw32-strip; do
    command -v "$c" >/dev/null 2>&1 || missing=1
  done
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing=1
  python3 -c 'import yaml' >/dev/null 2>&1 || missing=1
  dpkg -s wine32:i386 >/dev/null 2>&1 || missing=1
  # Faces with Greek, Cyrillic, Arabic and Japanese glyphs for the menu's
  # caption tests (Wine's own fonts have none for some of these).
  dpkg -s fonts-dejavu-core fonts-droid-fallback >/dev/null 2>&1 || missing=1
  [ "$missing" = 0 ] && return 0
  pw_log "installing packages"
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $PW_PACKAGES >/dev/null
}

# pw_build ARCH [TARGETS...]: configure and build build/ARCH (or
# build/ARCH-$PW_BUILD_TAG when PW_BUILD_TAG is set, for side-by-side work).
pw_build_dir() { echo "$PW_ROOT/build/$1${PW_BUILD_TAG:+-$PW_BUILD_TAG}"; }
pw_build() {
  local arch=$1; shift
  local dir
  dir=$(pw_build_dir "$arch")
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$PW_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PW_ROOT/cmake/toolchain-$arch.cmake" >/dev/null || return 1
  fi
  cmake --build "$dir" "$@" -- -j"$(nproc)" >"$dir.buildlog" 2>&1 || { tail -n 60 "$dir.buildlog"; return 1; }
}

PW_XVFB_PID=""
PW_KEEPALIVE_PID=""

# pw_env_start: a fresh prefix and a private display for this run.
pw_env_start() {
  export PW_RUN_DIR
  PW_RUN_DIR=$(mktemp -d /tmp/pathwick-run.XXXXXX)
  export WINEPREFIX="$PW_RUN_DIR/prefix"
  export HOME="$PW_RUN_DIR/home"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$HOME/Desktop" "$HOME/Documents" "$HOME/.local/share/Trash/files" "$HOME/.local/share/Trash/info"
  if [ -z "${PW_USE_DISPLAY:-}" ]; then
    local fdfile="$PW_RUN_DIR/display"
    Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$fdfile" >/dev/null 2>&1 &
    PW_XVFB_PID=$!
    for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$fdfile")"
  fi
  pw_log "wine prefix $WINEPREFIX on display $DISPLAY"
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  local reg="$PW_RUN_DIR/setup.reg"
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_LOCAL_MACHINE\Software\Classes\.txt]
@="txtfile"
REG
  /usr/lib/wine/wine64 regedit /S "$(winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1
  /usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1
  # Keep the desktop process alive for the whole run, away from any pipe.
  local keep
  keep="$(pw_build_dir x86_64)/tests/pw_keepalive.exe"
  if [ -f "$keep" ]; then
    /usr/lib/wine/wine64 "$keep" </dev/null >/dev/null 2>&1 &
    PW_KEEPALIVE_PID=$!
  fi
  pw_hangfs_start
  sleep 1
}

pw_env_stop() {
  pw_hangfs_stop
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k </dev/null >/dev/null 2>&1 || true; fi
  [ -n "$PW_KEEPALIVE_PID" ] && kill "$PW_KEEPALIVE_PID" 2>/dev/null
  [ -n "$PW_XVFB_PID" ] && kill "$PW_XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${PW_RUN_DIR:-}" ] && [ -z "${PW_KEEP_RUN_DIR:-}" ]; then rm -rf "$PW_RUN_DIR"; fi
  PW_XVFB_PID=""; PW_KEEPALIVE_PID=""
}
