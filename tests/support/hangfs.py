#!/usr/bin/python3
"""A file system for tests of folders that answer slowly or never.

    hangfs.py BACKING MOUNTPOINT LOG

Serves BACKING (a plain folder) read-only at MOUNTPOINT, with one twist: a
folder of BACKING that holds a file named ".hang" is hung. Its listing and
every lookup of a name inside it (at any depth) wait while the file is there
and answer once it has gone; a ".hang" holding a number of milliseconds
makes each of them wait that long instead. Asking about the hung folder
itself (a lookup of its name in its parent) answers at once, as an offline
share's mount point or a sleeping disk's folder shows in its parent's
listing. The ".hang" files are never listed.

Every listing and lookup is written to LOG as one line, "OP PATH" (PATH
relative to the root, with slashes), so a test can count what reached a
folder. Tests make their fixtures in BACKING (through its own path, which
the file system does not serve) and read them through MOUNTPOINT.
"""
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

MARKER = ".hang"


class HangFs(Operations):
    def __init__(self, backing, log):
        self.backing = os.path.realpath(backing)
        self.log = open(log, "a", buffering=1)
        self.log_lock = threading.Lock()

    def _real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _note(self, op, path):
        with self.log_lock:
            self.log.write("%s %s\n" % (op, path))

    def _wait_for(self, folder):
        """Waits as the folder (a path relative to the root) says."""
        marker = os.path.join(self._real(folder), MARKER)
        try:
            with open(marker) as f:
                text = f.read().strip()
        except OSError:
            return
        if text:
            try:
                time.sleep(int(text) / 1000.0)
                return
            except ValueError:
                pass
        while os.path.exists(marker):
            time.sleep(0.02)

    def _wait_inside(self, path):
        """Waits for every hung folder that holds path."""
        parts = [p for p in path.split("/") if p]
        for depth in range(len(parts)):
            self._wait_for("/".join(parts[:depth]))

    def getattr(self, path, fh=None):
        if os.path.basename(path) == MARKER:
            raise FuseOSError(errno.ENOENT)
        if path != "/":
            self._note("lookup", path)
            self._wait_inside(path)
        try:
            st = os.lstat(self._real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size", "st_uid")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        self._note("list", path)
        self._wait_inside(path)
        self._wait_for(path)
        try:
            names = os.listdir(self._real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        return [".", ".."] + [n for n in names if n != MARKER]

    def access(self, path, mode):
        if not os.path.lexists(self._real(path)):
            raise FuseOSError(errno.ENOENT)

    def readlink(self, path):
        return os.readlink(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        self._wait_inside(path)
        return os.open(self._real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        st = os.statvfs(self.backing)
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: hangfs.py BACKING MOUNTPOINT LOG")
    FUSE(HangFs(sys.argv[1], sys.argv[3]), sys.argv[2], foreground=True, nothreads=False, ro=True)
