# Hung and slow folders for the tests and benchmarks: tests/support/hangfs.py
# (a FUSE file system, Debian's fuse3 and python3-fusepy) mounted for one run.
# Sourced by common.sh; pw_env_start mounts it, pw_env_stop takes it down.
#
# For the run it exports
#   PW_HANGFS_BACKING  the backing folder (Windows path): fixtures are made
#                      here, and a ".hang" file in a folder hangs that folder
#   PW_HANGFS_MOUNT    the same folders served by the file system (Windows
#                      path, through Z:)
#   PW_HANGFS_LOG      the file system's log of listings and lookups
# or, when it cannot be mounted, PW_HANGFS_ERROR saying why: the tests that
# need it then fail, naming it.

PW_HANGFS_PID=""

pw_hangfs_start() {
  unset PW_HANGFS_BACKING PW_HANGFS_MOUNT PW_HANGFS_LOG
  export PW_HANGFS_ERROR=""
  if ! command -v fusermount3 >/dev/null 2>&1 || ! /usr/bin/python3 -c 'import fusepy' >/dev/null 2>&1; then
    pw_log "installing fuse3 and python3-fusepy"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq fuse3 python3-fusepy >/dev/null 2>&1 ||
      { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq fuse3 python3-fusepy >/dev/null; }
  fi
  local root="$PW_RUN_DIR/hangfs"
  mkdir -p "$root/backing" "$root/mnt"
  : >"$root/log"
  if [ ! -e /dev/fuse ]; then
    PW_HANGFS_ERROR="no /dev/fuse on this machine"
  else
    /usr/bin/python3 "$PW_ROOT/tests/support/hangfs.py" "$root/backing" "$root/mnt" "$root/log" \
      </dev/null >"$root/out" 2>&1 &
    PW_HANGFS_PID=$!
    for _ in $(seq 1 200); do mountpoint -q "$root/mnt" && break; sleep 0.05; done
    mountpoint -q "$root/mnt" || PW_HANGFS_ERROR="hangfs did not mount: $(tail -n 3 "$root/out" | tr '\n' ' ')"
  fi
  if [ -n "$PW_HANGFS_ERROR" ]; then
    pw_log "hung-folder fixtures unavailable: $PW_HANGFS_ERROR"
    return 0
  fi
  export PW_HANGFS_BACKING="Z:${root//\//\\}\\backing"
  export PW_HANGFS_MOUNT="Z:${root//\//\\}\\mnt"
  export PW_HANGFS_LOG="Z:${root//\//\\}\\log"
}

# Releases every hung folder (so nothing waits on it any more), then unmounts,
# lazily when a Wine process still holds it.
pw_hangfs_stop() {
  [ -n "${PW_RUN_DIR:-}" ] || return 0
  local root="$PW_RUN_DIR/hangfs"
  [ -d "$root/backing" ] && find "$root/backing" -name .hang -delete 2>/dev/null
  if mountpoint -q "$root/mnt" 2>/dev/null; then
    fusermount3 -u "$root/mnt" 2>/dev/null || fusermount3 -u -z "$root/mnt" 2>/dev/null
  fi
  [ -n "$PW_HANGFS_PID" ] && kill "$PW_HANGFS_PID" 2>/dev/null
  PW_HANGFS_PID=""
}
