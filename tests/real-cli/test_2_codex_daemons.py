"""Codex leaves its app-server daemons running from codex-home/packages after a session and
Ctrl-C: Velmora sees them, stop_profile ends them, and Clear login and delete with wipe end
them before they touch the folder."""

import os
import time
from pathlib import Path

from harness import CtlError, RealCliCase, all_procs, wait_for


class CodexDaemons(RealCliCase):
    def session_then_ctrl_c(self):
        w = self.w
        work = w.create_profile("codex", "Work")
        w.codex_login(work)
        project = w.home / "project"
        project.mkdir()
        window, _ = w.start_session("codex", work, project)
        packages = w.cli_home(work) / "packages"

        def daemons():
            return [p for p in all_procs() if p.exe.startswith(str(packages) + os.sep)]
        wait_for(daemons, timeout=30, message="Codex's app-server daemons under codex-home/packages")
        w.end_session("codex", window)
        left = wait_for(daemons, timeout=5, message="the daemons to outlive the session")
        return work, left

    def test_stop_profile_ends_the_daemons(self):
        w = self.w
        work, daemons = self.session_then_ctrl_c()
        with self.subTest("seen as running"):
            row = w.profile(work["id"])
            self.assertTrue(row["isRunning"], f"daemons {daemons} run, the row says stopped")
        with self.subTest("stop_profile"):
            n = w.ctl("stop_profile", {"id": work["id"]})
            self.assertGreater(n, 0, f"stop_profile returned {n} with daemons {daemons}")
            self.assertGone(work["dataDir"], "after stop_profile")

    def test_clear_login_after_a_session(self):
        w = self.w
        work, daemons = self.session_then_ctrl_c()
        try:
            result, refusal = w.ctl("reset_profile_login", {"id": work["id"]}), None
        except CtlError as e:
            result, refusal = None, str(e)
        self.assertIsNone(refusal, "Clear login after a session failed")
        self.assertGone(work["dataDir"], "after Clear login")
        backup = result["backupPath"]
        self.assertTrue(backup and any(Path(backup).rglob("auth.json")), f"the login did not move to the backup {backup}")
        self.assertGone(backup, "the backup is still in use")

    def test_delete_with_wipe_after_a_session(self):
        w = self.w
        work, daemons = self.session_then_ctrl_c()
        w.ctl("delete_profile", {"id": work["id"], "wipeData": True})
        with self.subTest("no process left"):
            self.assertGone(work["dataDir"], "after delete with wipe")
            still = [p for p in daemons if p.alive()]
            self.assertEqual(still, [], "daemons run on from the deleted folder")
        with self.subTest("folder gone"):
            time.sleep(2)
            self.assertFalse(os.path.exists(work["dataDir"]), "the wiped folder is there again")
