"""Console sign-ins per Claude profile: wherever Velmora sets CLAUDE_CONFIG_DIR it also sets
ANTHROPIC_CONFIG_DIR to <dataDir>/claude-home/anthropic, so the default Console sign-in
(~/.config/anthropic) reaches no profile, and Clear login takes the profile's one away."""

import json
import re

from harness import CLAUDE, RealCliCase, all_procs, plant_claude_oauth, plant_console_profile, trust_folder


class ConsoleSignIn(RealCliCase):
    def expected_dir(self, profile):
        return str(self.w.cli_home(profile) / "anthropic")

    def status(self, profile):
        r = self.w.ctl_raw("run", self.w.ref(profile), "--", "auth", "status", "--json")
        try:
            return json.loads(r.stdout)
        except ValueError:
            self.fail(f"`claude auth status` printed no JSON: {r.stdout}{r.stderr}")

    def test_env_and_run_set_the_variable(self):
        w = self.w
        work = w.create_profile("claude", "Work")
        want = self.expected_dir(work)
        for shell, pattern in (("bash", r"ANTHROPIC_CONFIG_DIR='?([^'\n]*)'?"), ("fish", r"set -gx ANTHROPIC_CONFIG_DIR '?([^'\n]*)'?")):
            with self.subTest(f"velmoractl env --shell {shell}"):
                r = w.ctl_raw("env", w.ref(work), "--shell", shell)
                m = re.search(pattern, r.stdout)
                self.assertTrue(m, f"no ANTHROPIC_CONFIG_DIR in:\n{r.stdout}")
                self.assertEqual(m.group(1), want)
        with self.subTest("launcher file"):
            desktop = w.ctl("generate_wrapper", {"id": work["id"]})
            script = open(desktop.removesuffix(".desktop") + ".sh", encoding="utf-8").read()
            m = re.search(r"ANTHROPIC_CONFIG_DIR=['\"]?([^'\"\n]*)", script)
            self.assertTrue(m, f"no ANTHROPIC_CONFIG_DIR in the launcher:\n{script}")
            self.assertEqual(m.group(1), want)
        with self.subTest("velmoractl run: the CLI's environment"):
            project = w.home / "project"
            project.mkdir()
            home = w.cli_home(work)
            plant_claude_oauth(home, home / ".claude.json")
            trust_folder(home / ".claude.json", project)
            w.start_session("claude", work, project)
            procs = [p for p in all_procs() if p.env.get("CLAUDE_CONFIG_DIR") == str(home)]
            self.assertTrue(procs)
            self.assertEqual(procs[0].env.get("ANTHROPIC_CONFIG_DIR"), want)

    def test_default_console_signin_stays_out(self):
        w = self.w
        plant_console_profile(w.home / ".config" / "anthropic")
        default = json.loads(w.cli(CLAUDE, "auth", "status", "--json").stdout)
        self.assertTrue(default["loggedIn"], f"the planted Console sign-in is not seen: {default}")
        work = w.create_profile("claude", "Work")
        status = self.status(work)
        self.assertFalse(status["loggedIn"], f"a new profile uses the default Console sign-in: {status}")

    def test_clear_login_takes_the_profiles_console_signin(self):
        w = self.w
        work = w.create_profile("claude", "Work")
        plant_console_profile(self.expected_dir(work))
        with self.subTest("the profile's own Console sign-in"):
            self.assertTrue(self.status(work)["loggedIn"], "the profile's Console sign-in is not used")
        result = w.ctl("reset_profile_login", {"id": work["id"]})
        with self.subTest("after Clear login"):
            self.assertFalse(self.status(work)["loggedIn"], "still signed in after Clear login")
