"""A running CLI profile is seen and stopped: list_profiles, list_running_instances and
stop_profile against a real session at its prompt, for both CLIs."""

import time

from harness import KINDS, RealCliCase, all_procs, plant_claude_oauth, trust_folder, wait_for


class Running(RealCliCase):
    def start_profile_session(self, cli):
        w = self.w
        work = w.create_profile(cli, "Work")
        idle = w.create_profile(cli, "Idle", color="green")
        project = w.home / "project"
        project.mkdir()
        home = w.cli_home(work)
        if cli == "claude":
            plant_claude_oauth(home, home / ".claude.json")
            trust_folder(home / ".claude.json", project)
        else:
            w.codex_login(work)
        # A desktop launch (restart) starts in the profile's bound folder.
        w.ctl("bind_folder", {"id": work["id"], "folder": str(project)})
        w.start_session(cli, work, project)
        self.assertRunning(w.cli_procs(work), f"{cli} session")
        return work, idle

    def check_seen_and_stopped(self, cli):
        w = self.w
        work, idle = self.start_profile_session(cli)
        with self.subTest("list_profiles isRunning"):
            rows = {p["id"]: p for p in w.ctl("list_profiles")}
            self.assertTrue(rows[work["id"]]["isRunning"], f"{cli} profile at its prompt shows isRunning false")
            self.assertFalse(rows[idle["id"]]["isRunning"], "an idle profile of the same kind shows as running")
        with self.subTest("list_running_instances"):
            instances = w.ctl("list_running_instances")
            self.assertIn(work["dataDir"], [i["dataDir"] for i in instances], f"running instances: {instances}")
            self.assertNotIn(idle["dataDir"], [i["dataDir"] for i in instances])
            pids = {p.pid for p in w.cli_procs(work)}
            for i in instances:
                if i["dataDir"] == work["dataDir"]:
                    self.assertIn(i["pid"], pids, "an instance names a process that is not the profile's")
        with self.subTest("diagnostics"):
            diag = w.ctl("diagnostics")
            self.assertGreaterEqual(diag["metadata"]["runningCount"], 1, "Diagnostics says no profile runs")
            self.assertIn(work["dataDir"], [i["dataDir"] for i in diag["runningInstances"]], diag["runningInstances"])
        with self.subTest("stop_profile"):
            before = w.cli_procs(work)
            n = w.ctl("stop_profile", {"id": work["id"]})
            self.assertGreater(n, 0, f"stop_profile returned {n} while {before} run")
            time.sleep(0.5)
            self.assertGone(work["dataDir"], "after stop_profile")
            rows = {p["id"]: p for p in w.ctl("list_profiles")}
            self.assertFalse(rows[work["id"]]["isRunning"], "still running after stop_profile")

    def test_claude_seen_and_stopped(self):
        self.check_seen_and_stopped("claude")

    def test_codex_seen_and_stopped(self):
        self.check_seen_and_stopped("codex")

    def check_restart(self, cli):
        w = self.w
        work, _ = self.start_profile_session(cli)
        old = w.cli_procs(work)
        w.ctl("restart_profile", {"id": work["id"]})
        with self.subTest("the running session ended"):
            self.assertEqual([p for p in old if p.alive()], [], "restart left the old session running")
        with self.subTest("a new session started"):
            var, home = KINDS[cli]["var"], str(w.cli_home(work))
            old_pids = {p.pid for p in old}
            wait_for(lambda: [p for p in all_procs() if p.env.get(var) == home and p.pid not in old_pids],
                     timeout=30, message=f"a new {cli} started by restart_profile")

    def test_claude_restart(self):
        self.check_restart("claude")

    def test_codex_restart(self):
        self.check_restart("codex")
