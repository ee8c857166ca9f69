"""The smaller points: rename rewrites the launcher, completion with a name in two kinds,
the shared items as the pinned CLIs read them, purge in a Codex profile, and the
account-wide URL handler that Claude Code registers."""

import json
import os
import subprocess

from harness import CLAUDE, CtlError, RealCliCase, all_procs, plant_claude_oauth, trust_folder, wait_for

LAUNCHER_PREFIX = {"claude": "Claude CLI", "codex": "Codex CLI"}


class SmallPoints(RealCliCase):
    def test_rename_rewrites_the_launcher(self):
        w = self.w
        for cli in ("claude", "codex"):
            with self.subTest(cli):
                p = w.create_profile(cli, "Work")
                old = w.ctl("generate_wrapper", {"id": p["id"]})
                self.assertTrue(os.path.exists(old))
                w.ctl("rename_profile", {"id": p["id"], "name": "Job"})
                row = w.profile(p["id"])
                want = os.path.join(os.path.dirname(old), f"{LAUNCHER_PREFIX[cli]} - Job.desktop")
                self.assertFalse(os.path.exists(old), "the launcher under the old name is still there")
                self.assertEqual(row["generatedAppPath"], want)
                self.assertTrue(os.path.exists(want), f"no launcher under the new name: {os.listdir(os.path.dirname(old))}")
                self.assertTrue(os.path.exists(want.removesuffix(".desktop") + ".sh"))

    def complete(self, *words):
        script = ('source <(velmoractl completion bash)\n'
                  'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _velmoractl; printf "%s\\n" "${COMPREPLY[@]}"\n')
        r = subprocess.run(["bash", "-c", script, "complete", "velmoractl", *words], env=self.w.env, cwd=self.w.home,
                           capture_output=True, text=True, timeout=30)
        return [line for line in r.stdout.splitlines() if line]

    def test_completion_with_a_name_in_two_kinds(self):
        w = self.w
        w.create_profile("claude", "Personal")
        w.create_profile("claude", "Home")
        w.create_profile("codex", "Personal")
        w.create_profile("codex", "Ops")
        with self.subTest("run Per<Tab>"):
            offered = self.complete("run", "Per")
            self.assertIn("claude-cli/Personal", offered, offered)
            self.assertIn("codex-cli/Personal", offered, offered)
        with self.subTest("default codex-cli <Tab>"):
            offered = self.complete("default", "codex-cli", "")
            names = [o.removeprefix("codex-cli/") for o in offered]
            self.assertIn("Ops", names, offered)
            self.assertNotIn("Home", names, f"a Claude profile is offered for Codex: {offered}")
            self.assertFalse([o for o in offered if o.startswith("claude-cli/")], offered)

    def test_plugins_absent_from_the_setup(self):
        w = self.w
        (w.home / ".claude").mkdir()
        (w.home / ".claude" / "settings.json").write_text("{}")
        work = w.create_profile("claude", "Work")
        w.ctl("set_shared_setup", {"id": work["id"], "enabled": True})
        home = w.cli_home(work)
        project = w.home / "project"
        project.mkdir()
        plant_claude_oauth(home, home / ".claude.json")
        trust_folder(home / ".claude.json", project)
        window, _ = w.start_session("claude", work, project)
        w.end_session("claude", window)
        self.assertTrue((home / "plugins").is_dir(), "Claude made no plugins folder of its own (the check is off)")
        items = {i["item"]: i for i in w.ctl("shared_setup_status", {"id": work["id"]})}
        self.assertEqual(items["plugins"]["state"], "absent", f"plugins: {items['plugins']}")

    def test_codex_shared_items_without_prompts(self):
        w = self.w
        apps = {a["kind"]: a for a in w.ctl("get_shell_state")["apps"]}
        self.assertNotIn("prompts", apps["codex-cli"]["sharedItems"], "Codex 0.177.4 reads no CODEX_HOME/prompts")
        work = w.create_profile("codex", "Work")
        w.ctl("set_shared_setup", {"id": work["id"], "enabled": True})
        items = [i["item"] for i in w.ctl("shared_setup_status", {"id": work["id"]})]
        self.assertNotIn("prompts", items)

    def test_codex_purge(self):
        w = self.w
        work = w.create_profile("codex", "Work")
        w.codex_login(work)
        project = w.home / "project"
        project.mkdir()
        packages = w.cli_home(work) / "packages"
        window, _ = w.start_session("codex", work, project)
        wait_for(lambda: [p for p in all_procs() if p.exe.startswith(str(packages))], timeout=30, message="the daemons")
        w.end_session("codex", window)
        try:
            result = w.ctl("purge_profile_cache", {"id": work["id"]})
        except CtlError as e:
            self.fail(f"purge failed: {e}")
        said_nothing = "nothing to purge" in json.dumps(result).lower()
        self.assertTrue(said_nothing or result.get("bytesFreed", 0) > 0,
                        f"purge freed nothing and did not say so, with {packages} holding the daemon's copy: {result}")
        if not said_nothing:
            with self.subTest("the CLI rebuilds what purge removed"):
                w.ctl("stop_profile", {"id": work["id"]})
                w.start_session("codex", work, project, window="after-purge")
                wait_for(lambda: [p for p in all_procs() if p.exe.startswith(str(packages))], timeout=30,
                         message="Codex to set its daemons up again after the purge")

    def test_url_handler_note(self):
        w = self.w
        w.create_profile("claude", "Work")
        # What Claude Code writes when it registers claude-cli:// for the account.
        apps = w.home / ".local" / "share" / "applications"
        apps.mkdir(parents=True, exist_ok=True)
        (apps / "claude-code-url-handler.desktop").write_text(
            "[Desktop Entry]\nName=Claude Code URL Handler\n"
            f'Exec="{CLAUDE}" --handle-uri %u\nType=Application\nNoDisplay=true\nMimeType=x-scheme-handler/claude-cli;\n')
        diagnostics = json.dumps(w.ctl("diagnostics"))
        self.assertIn("claude-code-url-handler", diagnostics, "Diagnostics does not note the account-wide URL handler")
