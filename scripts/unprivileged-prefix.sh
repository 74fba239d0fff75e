# A Wine prefix of an unprivileged user, for the tests that need folders the
# user cannot write (every test runs as root, and root writes everywhere).
# Sourced by scripts/common.sh for its functions; run directly by a test:
#
#   unprivileged-prefix.sh run LOADER RESULT EXE [ARGS...]
#
# makes the user (PW_UNPRIVILEGED_USER) when missing, a fresh prefix and HOME
# of its own in a folder of the run, copies EXE and the Pathwick.exe beside it
# into a folder the user can read but not write, runs the copy of EXE there
# as the user with LOADER (the full path of wine64 or wine) on this DISPLAY, with
# PW_UNPRIVILEGED_RUN=1 in its environment, and writes its exit status (first
# line) and its output to RESULT. The prefix and its processes go at the end.

PW_UNPRIVILEGED_USER=${PW_UNPRIVILEGED_USER:-pathwick-test}

pw_unprivileged_user() {
  id -u "$PW_UNPRIVILEGED_USER" >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin "$PW_UNPRIVILEGED_USER"
}

# pw_as_unprivileged DIR COMMAND...: COMMAND as the user, with the prefix and
# HOME of DIR and nothing else of this environment but the display.
pw_as_unprivileged() {
  local dir=$1; shift
  runuser -u "$PW_UNPRIVILEGED_USER" -- env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$dir/home" \
    WINEPREFIX="$dir/home/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    PW_UNPRIVILEGED_RUN=1 "$@"
}

# pw_unprivileged_prefix DIR: the user's HOME and prefix in DIR/home, booted,
# with Wine's fonts, no crash dialog and text files opened by Notepad.
pw_unprivileged_prefix() {
  local dir=$1 home=$1/home
  mkdir -p "$home/Desktop" "$home/Documents" "$home/.local/share/Trash/files" "$home/.local/share/Trash/info"
  chown -R "$PW_UNPRIVILEGED_USER" "$home"
  pw_as_unprivileged "$dir" wineboot -i </dev/null >/dev/null 2>&1
  pw_as_unprivileged "$dir" wineserver -w </dev/null >/dev/null 2>&1
  mkdir -p "$home/prefix/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$home/prefix/drive_c/windows/Fonts/" 2>/dev/null
  chown -R "$PW_UNPRIVILEGED_USER" "$home/prefix/drive_c/windows/Fonts"
  cat >"$home/setup.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Classes\.txt]
@="txtfile"
REG
  chown "$PW_UNPRIVILEGED_USER" "$home/setup.reg"
  pw_as_unprivileged "$dir" /usr/lib/wine/wine64 regedit /S 'Z:'"${home//\//\\}"'\setup.reg' </dev/null >/dev/null 2>&1
}

pw_unprivileged_run() {
  local loader=$1 result=$2 exe=$3; shift 3
  local dir status
  dir=$(mktemp -d /tmp/pathwick-unprivileged.XXXXXX) || return 1
  chmod 755 "$dir"
  pw_unprivileged_user || { echo 1 >"$result"; echo "cannot make the user $PW_UNPRIVILEGED_USER" >>"$result"; return 1; }
  # The executables in a folder of root's that the user may only read.
  # (Pathwick.exe is in the build folder, the test executables in its tests
  # folder.)
  mkdir -p "$dir/bin"
  cp "$exe" "$(dirname "$exe")/../Pathwick.exe" "$dir/bin/" || { echo 1 >"$result"; return 1; }
  chmod -R a+rX,go-w "$dir/bin"
  pw_unprivileged_prefix "$dir"
  pw_as_unprivileged "$dir" "$loader" "$dir/bin/$(basename "$exe")" "$@" </dev/null >"$dir/output" 2>&1
  status=$?
  pw_as_unprivileged "$dir" wineserver -k </dev/null >/dev/null 2>&1
  { echo "$status"; cat "$dir/output"; } >"$result.part" && mv "$result.part" "$result"
  rm -rf "$dir"
  return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = run ]; then
  shift
  pw_unprivileged_run "$@"
fi
