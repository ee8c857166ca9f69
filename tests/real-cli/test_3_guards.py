"""The actions that replace or remove a profile's data (Clear login, restore, purge, delete
with wipe) stop the CLI first, so a live session neither goes on from the old data nor
writes into the fresh folder."""

import os
import time
from pathlib import Path

from harness import CtlError, RealCliCase, plant_claude_oauth, trust_folder


def files_in(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(str(p.relative_to(folder)) for p in Path(folder).rglob("*") if not p.is_dir())


class Guards(RealCliCase):
    def running_session(self, cli):
        w = self.w
        work = w.create_profile(cli, "Work")
        project = w.home / "project"
        project.mkdir()
        home = w.cli_home(work)
        if cli == "claude":
            plant_claude_oauth(home, home / ".claude.json")
            trust_folder(home / ".claude.json", project)
        else:
            w.codex_login(work)
        window, _ = w.start_session(cli, work, project)
        running = w.cli_procs(work)
        self.assertRunning(running, f"{cli} session")
        self.window = window
        return work, running

    def type_into_session(self):
        # A person goes on working in the window: a session that was left running writes
        # its history and transcript now.
        self.w.keys(self.window, "-l", "hello from the old session", check=False)
        self.w.keys(self.window, "Enter", check=False)
        time.sleep(4)

    def call(self, cmd, args):
        """The action's answer: the result, or the refusal text (a refusal must name the process)."""
        try:
            return self.w.ctl(cmd, args), None
        except CtlError as e:
            return None, str(e)

    def check_reset_while_running(self, cli, login_file):
        w = self.w
        work, running = self.running_session(cli)
        result, refusal = self.call("reset_profile_login", {"id": work["id"]})
        self.assertIsNone(refusal, "Clear login refused although the session could be stopped")
        with self.subTest("session stopped"):
            self.assertEqual([p for p in running if p.alive()], [], "the live session was left running")
            self.assertGone(work["dataDir"], "after Clear login")
        with self.subTest("data in the backup"):
            backup = result["backupPath"]
            self.assertTrue(backup and any(Path(backup).rglob(login_file)), f"no {login_file} in the backup {backup}")
        with self.subTest("fresh folder stays fresh"):
            self.type_into_session()
            self.assertEqual(files_in(work["dataDir"]), [], "something wrote into the fresh folder")

    def test_claude_reset_while_running(self):
        self.check_reset_while_running("claude", ".credentials.json")

    def test_codex_reset_while_running(self):
        self.check_reset_while_running("codex", "auth.json")

    def check_delete_wipe_while_running(self, cli):
        w = self.w
        work, running = self.running_session(cli)
        result, refusal = self.call("delete_profile", {"id": work["id"], "wipeData": True})
        self.assertIsNone(refusal, "delete with wipe refused although the session could be stopped")
        with self.subTest("session stopped"):
            self.assertEqual([p for p in running if p.alive()], [], "the session runs on from a deleted folder")
            self.assertGone(work["dataDir"], "after delete with wipe")
        with self.subTest("folder stays gone"):
            self.type_into_session()
            self.assertFalse(os.path.exists(work["dataDir"]), f"the folder is back: {files_in(work['dataDir'])}")

    def test_claude_delete_with_wipe_while_running(self):
        self.check_delete_wipe_while_running("claude")

    def test_codex_delete_with_wipe_while_running(self):
        self.check_delete_wipe_while_running("codex")

    def test_claude_purge_and_restore_while_running(self):
        w = self.w
        work, running = self.running_session("claude")
        with self.subTest("purge"):
            result, refusal = self.call("purge_profile_cache", {"id": work["id"]})
            alive = [p for p in running if p.alive()]
            if refusal is None:
                self.assertEqual(alive, [], f"purge answered {result} with the session running")
            else:
                # A refusal is sound only while the process survives, and names it.
                self.assertTrue(alive and str(alive[0].pid) in refusal, f"purge refused: {refusal}")
        with self.subTest("restore"):
            w.ctl("stop_profile", {"id": work["id"]})
            for p in running:
                if p.alive():
                    os.kill(p.pid, 9)
            first = w.ctl("reset_profile_login", {"id": work["id"]})
            home = w.cli_home(work)
            plant_claude_oauth(home, home / ".claude.json", email="second@example.com")
            trust_folder(home / ".claude.json", w.home / "project")
            w.start_session("claude", work, w.home / "project", window="again")
            again = w.cli_procs(work)
            self.assertRunning(again, "second session")
            result, refusal = self.call("restore_login_backup", {"id": work["id"], "backupPath": first["backupPath"]})
            self.assertIsNone(refusal, "restore refused although the session could be stopped")
            self.assertEqual([p for p in again if p.alive()], [], "restore left the session running")
            self.assertGone(work["dataDir"], "after restore")
