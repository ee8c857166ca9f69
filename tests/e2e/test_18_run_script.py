"""The README's run command, tools/run.sh, without a display: it starts a virtual X server, a
session bus and Velmora, and an interrupt of the script alone (as when a terminal's Ctrl+C
reaches only it) ends every process it started and leaves no mount behind. A Linux run
fetches nothing for Windows. The build steps are stand-ins that record their calls (the
program itself is the one under test), so that the run does not rebuild what other scenarios
use."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import procs
from harness.env import required_env

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
STANDIN = """#!/bin/sh
printf '%s\\n' "$0 $*" >> "{record}"
"""


class RunScript(unittest.TestCase):
    def setUp(self):
        procs.become_subreaper()
        self.root = tempfile.mkdtemp(prefix="velmora-e2e-18-run-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.bin = os.path.join(self.root, "bin")
        self.build = os.path.join(self.root, "build")
        self.home = os.path.join(self.root, "home")
        for d in (self.bin, self.build, self.home):
            os.makedirs(d)
        self.record = os.path.join(self.root, "calls")
        for tool in ("npm", "cmake", "dotnet"):
            path = os.path.join(self.bin, tool)
            with open(path, "w") as f:
                f.write(STANDIN.format(record=self.record))
            os.chmod(path, 0o755)
        os.symlink(os.path.realpath(required_env("VELMORA_BIN")), os.path.join(self.build, "velmora"))

    def calls(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [os.path.basename(line.split()[0]) + " " + " ".join(line.split()[1:]) for line in f.read().splitlines()]

    def test_an_interrupt_of_the_script_ends_everything_it_started(self):
        env = {"HOME": self.home, "PATH": f"{self.bin}:/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
               "VELMORA_BUILD_DIR": self.build, "TMPDIR": self.root, "USER": os.environ.get("USER", "root")}
        script = subprocess.Popen([os.path.join(REPO, "tools", "run.sh")], env=env, cwd=self.root,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        procs.track(script.pid)
        self.addCleanup(procs.kill_tree)
        output = []
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            line = script.stdout.readline()
            if not line:
                break
            output.append(line)
            if "Press Ctrl+C to stop" in line:
                break
        self.assertIn("[launch] Press Ctrl+C to stop.\n", output, "".join(output))
        started = procs.descendants(script.pid)
        names = sorted({os.path.basename((procs.cmdline(p) or ["?"])[0]) for p in started})
        for needed in ("Xvfb", "dbus-daemon", "velmora"):
            self.assertIn(needed, names)

        os.kill(script.pid, signal.SIGINT)  # the script alone, not its process group
        script.wait(timeout=30)
        script.stdout.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and any(procs.alive(p) for p in started):
            time.sleep(0.1)
        left = {p: procs.cmdline(p) for p in started if procs.alive(p)}
        self.assertEqual(left, {}, "processes the run started outlived it")
        with open("/proc/mounts") as f:
            mounts = [line for line in f if self.root in line or os.path.join(self.home, ".cache", "doc") in line]
        self.assertEqual(mounts, [])
        self.assertEqual([d for d in os.listdir(self.root) if d.startswith("velmora-run.")], [], "the run's runtime folder stays")

        # A Linux run: the page and the program are built, nothing is fetched for Windows.
        calls = self.calls()
        self.assertFalse([c for c in calls if c.startswith("dotnet")], calls)
        self.assertIn("npm run --silent build", calls)


if __name__ == "__main__":
    unittest.main()
