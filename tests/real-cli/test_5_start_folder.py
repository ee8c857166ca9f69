"""A desktop launch of a CLI profile (launch_profile, the launcher file) starts in the
profile's start folder, here its most recently bound folder, never in HOME; and with the
shared setup off nothing of ~/.claude/settings.json reaches a profile launched that way."""

import json
import time

from harness import KINDS, RealCliCase, Proc, all_procs, plant_claude_oauth, trust_folder, wait_for


def desktop_field(text, key):
    for line in text.splitlines():
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    return None


class StartFolder(RealCliCase):
    def prepared(self, cli):
        w = self.w
        work = w.create_profile(cli, "Work")
        project = w.home / "src" / "project"
        project.mkdir(parents=True)
        home = w.cli_home(work)
        if cli == "claude":
            plant_claude_oauth(home, home / ".claude.json")
            for folder in (project, w.home):
                trust_folder(home / ".claude.json", folder)
        else:
            w.codex_login(work)
        w.ctl("bind_folder", {"id": work["id"], "folder": str(project)})
        return work, project

    def launched_cli(self, cli, profile):
        """Launches from the desktop's command path; returns the CLI process it started."""
        w = self.w
        w.open_window("idle", ["sleep", "600"], w.root)  # the terminal stand-in opens its window here
        w.ctl("launch_profile", {"id": profile["id"]})
        var, home = KINDS[cli]["var"], str(w.cli_home(profile))

        def started():
            return [p for p in all_procs() if p.env.get(var) == home and p.argv and not p.argv[0].endswith("sh")]
        procs = wait_for(started, timeout=30, message=f"{cli} started by launch_profile")
        w.wait_prompt(cli, "launched")
        return procs[0]

    def check_start_folder(self, cli):
        w = self.w
        work, project = self.prepared(cli)
        with self.subTest("launcher Path="):
            desktop = w.ctl("generate_wrapper", {"id": work["id"]})
            text = open(desktop, encoding="utf-8").read()
            self.assertEqual(desktop_field(text, "Path"), str(project), f"launcher:\n{text}")
        with self.subTest("desktop launch working folder"):
            proc = self.launched_cli(cli, work)
            self.assertEqual(Proc(proc.pid).cwd, str(project), f"{cli} started in {proc.cwd}, not in the start folder")

    def test_claude_start_folder(self):
        self.check_start_folder("claude")

    def test_codex_start_folder(self):
        self.check_start_folder("codex")

    def test_claude_home_settings_stay_out(self):
        w = self.w
        marker = w.root / "session-start-hook-ran"
        settings = {
            "hooks": {"SessionStart": [{"hooks": [{"type": "command", "command": f"touch {marker}"}]}]},
            "env": {"VELMORA_FROM_HOME_SETTINGS": "1"},
        }
        (w.home / ".claude").mkdir()
        (w.home / ".claude" / "settings.json").write_text(json.dumps(settings))
        work, project = self.prepared("claude")
        self.assertFalse(w.profile(work["id"]).get("sharedSetup"), "the shared setup is on by default")
        self.launched_cli("claude", work)
        time.sleep(3)
        with self.subTest("SessionStart hook"):
            self.assertFalse(marker.exists(), "the SessionStart hook of ~/.claude/settings.json ran in the profile")
        with self.subTest("/status Setting sources"):
            w.keys("launched", "-l", "/status")
            time.sleep(0.5)
            w.keys("launched", "Enter")
            line = wait_for(lambda: next((l for l in w.screen("launched").splitlines() if "Setting sources:" in l), None),
                            timeout=15, message="/status")
            # Home's settings.json is read as the project's when the CLI starts in HOME.
            self.assertNotIn("project", line.lower(), f"/status in the launched profile: {line.strip()}")
