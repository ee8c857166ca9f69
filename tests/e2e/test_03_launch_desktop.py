"""Launching a desktop profile, stopping it (helpers and a process that ignores the polite
request included) and restarting it, against the real stand-in processes."""

import json
import os
import subprocess
import time
import unittest

from harness import procs
from harness.case import Scenario, step

POLL_S = 4.0  # the shell's watch over the list while the window is shown
SLACK_S = 3.0  # for a loaded machine


class LaunchDesktop(Scenario):
    NAME = "03-launch-desktop"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        (cls.work,) = cls.seed_profiles(("claude", "Work", "orange"))

    def launcher_path(self):
        return os.path.join(self.env.wrappers_root, "claude", "Claude - Work.desktop")

    @step
    def test_1_launch(self):
        # An instance that ignores SIGTERM and has one auxiliary child.
        self.env.tree.set_desktop_flags("claude", "--ignore-term --children 1")
        page = self.start()
        self.assertEqual(page.row_status("Work"), "Stopped")
        page.click("Launch", row="Work")
        page.wait_toast("Launched · Work · menu entry", tone="success")
        toast_at = time.monotonic()

        pid = page.wait(lambda: self.main_app_process(self.work["dataDir"]), timeout=10, message="the stand-in process")
        argv = procs.cmdline(pid)
        self.assertEqual(argv[-1], f"--user-data-dir={self.work['dataDir']}")
        page.wait_row_status("Work", "Running", timeout=POLL_S + SLACK_S)
        self.assertLess(time.monotonic() - toast_at, POLL_S + SLACK_S)
        info = page.row_info("Work")
        self.assertEqual(info["buttons"][:2], ["Stop", "Restart"])
        # The pressed button became Stop and kept the focus.
        page.wait(lambda: page.focused() == {"name": "Stop", "row": "Work"}, message=f"focus on Work's Stop, not {page.focused()!r}")

        # The launcher exists and the profile records it.
        self.assertTrue(os.path.isfile(self.launcher_path()), os.listdir(self.env.wrappers_root))
        p = self.profile_named("Work")
        self.assertEqual(p["generatedAppPath"], self.launcher_path())
        self.assertIsNotNone(p["lastLaunchedAt"])
        self.assertEqual(self.env.preferences()["lastLaunchedProfileId"], p["id"])
        with open(self.launcher_path(), encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("[Desktop Entry]", entry)
        self.assertIn(self.env.tree.desktop["claude"], entry)

        # The stand-in recorded what it was started with.
        rec = page.wait(lambda: self.env.tree.records_of(f"claude-desktop-{pid}"), message="the stand-in's record")[0]
        self.assertIn(f"--user-data-dir={self.work['dataDir']}", rec["argv"])
        page.wait(lambda: len(self.app_processes(self.work["dataDir"])) == 2, message="the auxiliary child")

    @step
    def test_2_stop_ends_every_process(self):
        page = self.page
        pids = self.app_processes(self.work["dataDir"])
        self.assertEqual(len(pids), 2)
        page.click("Stop", row="Work")
        # Both ignore the polite request: after the grace period they are ended by force.
        page.wait_toast("Stopped · 2", tone="info", timeout=15)
        page.wait_row_status("Work", "Stopped")
        for pid in pids:
            self.assertFalse(procs.alive(pid), f"process {pid} survived the stop")
        self.assertEqual(self.app_processes(self.work["dataDir"]), [])
        self.assertEqual(page.row_info("Work")["buttons"][0], "Launch")
        page.wait(lambda: page.focused() == {"name": "Launch", "row": "Work"}, message=f"focus on Work's Launch, not {page.focused()!r}")

    @step
    def test_3_restart(self):
        page = self.page
        self.env.tree.set_desktop_flags("claude", "")  # a polite instance this time
        page.click("Launch", row="Work")
        page.wait_toast("Launched · Work · menu entry", tone="success")
        first = page.wait(lambda: self.main_app_process(self.work["dataDir"]), timeout=10, message="the first instance")
        page.wait_row_status("Work", "Running", timeout=POLL_S + SLACK_S)
        page.click("Restart", row="Work")
        page.wait_toast("Restarted · Work", tone="success", timeout=15)
        page.wait(lambda: page.focused() == {"name": "Restart", "row": "Work"}, message=f"focus on Work's Restart, not {page.focused()!r}")
        second = page.wait(lambda: self.main_app_process(self.work["dataDir"]), timeout=10, message="the new instance")
        self.assertNotEqual(first, second)
        self.assertFalse(procs.alive(first), "the first instance survived the restart")
        self.assertEqual(procs.cmdline(second)[-1], f"--user-data-dir={self.work['dataDir']}")
        page.wait_row_status("Work", "Running", timeout=POLL_S + SLACK_S)

    @step
    def test_4_stop_outside_the_page_shows_within_a_poll(self):
        page = self.page
        pid = self.main_app_process(self.work["dataDir"])
        procs.kill_tree([pid], grace=1)
        started = time.monotonic()
        page.wait_row_status("Work", "Stopped", timeout=POLL_S + SLACK_S)
        self.assertLess(time.monotonic() - started, POLL_S + SLACK_S)

    def list_requests(self):
        """How many list_profiles requests the page has made so far (the bridge's log)."""
        with open(self.env.log_path, encoding="utf-8", errors="replace") as f:
            return f.read().count("[velmora] command list_profiles ->")

    @step
    def test_5_unchanged_list_costs_no_request_and_a_change_elsewhere_shows(self):
        page = self.page
        page.wait_rows(["Work"])
        # The stop above was told to the page; after that, nothing changes.
        time.sleep(1)
        before = self.list_requests()
        time.sleep(2 * POLL_S + 1)
        self.assertEqual(self.list_requests(), before, "the page asked for an unchanged list")

        # A profile made from the terminal shows within one watch interval.
        args = {"args": {"appKind": "claude", "name": "Elsewhere", "color": "green"}}
        made = subprocess.run([os.environ["VELMORA_CTL"], "create_profile", json.dumps(args)], env=self.env.base_env(),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(made.returncode, 0, made.stderr)
        started = time.monotonic()
        page.wait_rows(["Work", "Elsewhere"], timeout=POLL_S + SLACK_S)
        self.assertLess(time.monotonic() - started, POLL_S + SLACK_S)
        self.assertEqual(self.list_requests(), before + 1)


if __name__ == "__main__":
    unittest.main()
