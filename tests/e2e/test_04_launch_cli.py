"""Launching command-line profiles: the terminal ($TERMINAL stand-in) gets the command, and
the tool runs with the profile's variable pointing into its data directory, in the
profile's start folder (never the home folder)."""

import os
import unittest

from harness.case import Scenario, step


class LaunchCli(Scenario):
    NAME = "04-launch-cli"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.project = os.path.join(cls.env.home, "src", "it's $(touch pwned) project")
        os.makedirs(cls.project)
        cls.shell, cls.codex = cls.seed_profiles(("claude-cli", "Shell $(touch pwned) & Co", "green", cls.project),
                                                 ("codex-cli", "Ops", "purple", cls.project))

    def check_launch(self, profile, display_name, tool, variable, home_folder):
        page = self.page
        page.select_kind(display_name)
        page.click("Launch", row=profile["name"])
        page.wait_toast(f"Launched · {profile['name']} · menu entry", tone="success")

        expected_home = os.path.join(profile["dataDir"], home_folder)
        run = page.wait(lambda: self.env.tree.records_of(f"{tool}-cli-"), timeout=15, message=f"the {tool} stand-in to run")[-1]
        self.assertEqual(run["env"].get(variable), expected_home)
        self.assertEqual(run["argv"][1:], [], "the tool is started without arguments")
        self.assertEqual(run["cwd"], self.project, "the tool starts in the profile's start folder")
        if variable == "CLAUDE_CONFIG_DIR":
            self.assertEqual(run["env"].get("ANTHROPIC_CONFIG_DIR"), os.path.join(expected_home, "anthropic"))
        self.assertTrue(os.path.isdir(expected_home), "the home subfolder exists")

        # The terminal was asked to run one shell command, and nothing in the profile's name
        # was run as part of it.
        terms = self.env.tree.records_of("terminal-")
        self.assertEqual(len(terms), 1, terms)
        argv = terms[0]["argv"]
        self.assertEqual(argv[1:4], ["-e", "/bin/sh", "-c"], argv)
        self.assertEqual(len(argv), 5, argv)
        self.assertEqual(len(self.env.tree.records_of(f"{tool}-cli-")), 1)
        pwned = [d for d, _, names in os.walk(self.env.root) if "pwned" in names]
        self.assertEqual(pwned, [], "a profile name was executed by a shell")

        launcher_dir = os.path.join(self.env.wrappers_root, profile["appKind"])
        files = sorted(os.listdir(launcher_dir))
        base = ("Claude CLI" if tool == "claude" else "Codex CLI") + " - " + profile["name"]
        self.assertEqual(files, [base + ".desktop", base + ".sh"])
        with open(os.path.join(launcher_dir, base + ".desktop"), encoding="utf-8") as f:
            self.assertIn("Terminal=true", f.read())
        p = self.profile_named(profile["name"])
        self.assertEqual(p["generatedAppPath"], os.path.join(launcher_dir, base + ".desktop"))
        self.assertIsNotNone(p["lastLaunchedAt"])
        # The stand-in tool ends once it has recorded its start: nothing of the profile runs.
        page.sleep(0.5)
        self.assertEqual(page.row_status(profile["name"]), "Stopped")

    @step
    def test_1_claude_code_profile(self):
        self.start()
        self.check_launch(self.shell, "Claude Code (CLI)", "claude", "CLAUDE_CONFIG_DIR", "claude-home")

    @step
    def test_2_codex_cli_profile(self):
        self.env.tree.clear_records()
        self.check_launch(self.codex, "Codex CLI", "codex", "CODEX_HOME", "codex-home")


if __name__ == "__main__":
    unittest.main()
