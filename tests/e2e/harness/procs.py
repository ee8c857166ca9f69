"""Process bookkeeping: the suite adopts every orphan of what it started and ends only those.

The test process makes itself a child subreaper, so programs that Velmora starts detached
(through double forks or the desktop's launcher) are re-parented to it rather than to init.
Its descendants are then exactly what the suite started, and only they are ever signalled.
"""

import ctypes
import os
import signal
import threading
import time

_PR_SET_CHILD_SUBREAPER = 36
_tracked = set()  # pids of Popen children whose exit status their owners still want
_lock = threading.Lock()
_reaper = None


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER) failed")
    global _reaper
    if _reaper is None:
        _reaper = threading.Thread(target=_reap_orphans, name="orphan-reaper", daemon=True)
        _reaper.start()


def track(pid):
    with _lock:
        _tracked.add(pid)


def untrack(pid):
    with _lock:
        _tracked.discard(pid)


def _reap_orphans():
    # Adopted orphans would stay zombies; Popen children are left to their Popen.
    while True:
        try:
            info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            info = None
        if info is not None:
            with _lock:
                mine = info.si_pid in _tracked
            if not mine:
                try:
                    os.waitpid(info.si_pid, os.WNOHANG)
                except ChildProcessError:
                    pass
                continue
        time.sleep(0.1)


def read_stat(pid):
    """(state, ppid) of a process, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            raw = f.read().decode(errors="replace")
    except OSError:
        return None
    rest = raw[raw.rfind(")") + 2:].split()
    return rest[0], int(rest[1])


def cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return None


def environ_of(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            items = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return None
    return dict(i.split("=", 1) for i in items if "=" in i)


def all_pids():
    return [int(n) for n in os.listdir("/proc") if n.isdigit()]


def alive(pid):
    st = read_stat(pid)
    return st is not None and st[0] not in ("Z", "X")


def descendants(root=None):
    """Every live process below `root` (default: this process)."""
    root = os.getpid() if root is None else root
    parent = {}
    for pid in all_pids():
        st = read_stat(pid)
        if st is not None:
            parent[pid] = st[1]
    out = []
    for pid in parent:
        p = parent.get(pid)
        seen = 0
        while p is not None and p not in (0, 1) and seen < 64:
            if p == root:
                out.append(pid)
                break
            p = parent.get(p)
            seen += 1
    return [p for p in out if alive(p)]


def find_processes(predicate):
    """Our descendants whose argument vector satisfies `predicate`."""
    found = []
    for pid in descendants():
        argv = cmdline(pid)
        if argv and predicate(argv):
            found.append(pid)
    return found


def kill_tree(root_pids=None, grace=2.0):
    """Ends the given processes (default: every descendant), politely and then by force."""
    targets = descendants() if root_pids is None else list(root_pids)
    for pid in targets:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(alive(p) for p in targets):
        time.sleep(0.05)
    for pid in targets:
        if alive(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
