#!/usr/bin/env python3
"""Runs real-CLI checks inside a network namespace of their own with only loopback.

    tests/real-cli/run.py                         every check
    tests/real-cli/run.py test_running            one file
    tests/real-cli/run.py test_running.Running.test_claude_seen_and_stopped   one check
    tests/real-cli/run.py --list                  the checks' names (what ctest registers)

Needs root (for `unshare -n`), tmux, the pinned CLIs (tools/install-deps.sh) and a built
velmoractl ($VELMORA_CTL, else build/velmoractl). Without one of them it says which and exits
77, which ctest reports as skipped. VELMORA_REALCLI_KEEP=1 keeps each case's world."""

import ctypes
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SKIP = 77
NETNS_MARK = "VELMORA_REALCLI_IN_NETNS"


def skip(why):
    print(f"[realcli] SKIPPED: {why}", file=sys.stderr)
    sys.exit(SKIP)


def load(names):
    sys.path.insert(0, str(HERE))
    loader = unittest.TestLoader()
    if names:
        return loader.loadTestsFromNames(names)
    return loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))


def ids(suite):
    for t in suite:
        if isinstance(t, unittest.TestSuite):
            yield from ids(t)
        else:
            yield t.id()


def preconditions():
    sys.path.insert(0, str(HERE))
    import harness
    if os.geteuid() != 0:
        skip("the real CLIs run only in a network namespace of their own (`unshare -n`), which needs root")
    for tool in ("unshare", "ip", "tmux"):
        if not shutil.which(tool):
            skip(f"`{tool}` is not installed")
    for program in (harness.CLAUDE, harness.CODEX):
        if not program.exists():
            skip(f"{program} is missing: run tools/install-deps.sh (npm ci in tests/real-cli)")
    if not harness.ctl_path().exists():
        skip(f"velmoractl is not built at {harness.ctl_path()} (set VELMORA_CTL)")


def enter_netns(argv):
    probe = subprocess.run(["unshare", "-n", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        skip(f"`unshare -n` failed here: {probe.stderr.strip()}")
    os.environ[NETNS_MARK] = "1"
    os.execvp("unshare", ["unshare", "-n", sys.executable, "-B", str(Path(__file__).resolve()), *argv])


def inside_netns():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # /proc/self/net is the namespace's own (/sys/class/net would show the machine's).
    with open("/proc/self/net/dev") as f:
        links = sorted(line.split(":")[0].strip() for line in f.readlines()[2:])
    if links != ["lo"]:
        print(f"[realcli] refusing to run: the namespace has network links {links}", file=sys.stderr)
        sys.exit(2)
    # Orphans (Codex's daemons, the tmux server) become this process's children, so that each
    # case can end exactly what it started.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def main():
    argv = sys.argv[1:]
    if argv == ["--list"]:
        for name in ids(load([])):
            print(name)
        return 0
    if os.environ.get(NETNS_MARK) != "1":
        preconditions()
        enter_netns(argv)
    inside_netns()
    result = unittest.TextTestRunner(verbosity=2).run(load(argv))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
