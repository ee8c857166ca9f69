"""A variable in Velmora's environment that overrides the profile's login is named: `run`
and `env` print one line on stderr, list_profiles says it in loginOverride."""

from harness import RealCliCase

CASES = {
    "claude": ("ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN"),
    "codex": ("OPENAI_API_KEY", "CODEX_API_KEY"),
}


def line_for(var, name):
    return f"[velmora] {var} is set in this environment and overrides the login of profile {name}"


class OverridingVariables(RealCliCase):
    def check(self, cli):
        w = self.w
        work = w.create_profile(cli, "Work")
        with self.subTest("nothing said without the variable"):
            r = w.ctl_raw("env", w.ref(work))
            self.assertNotIn("[velmora]", r.stderr)
        for var in CASES[cli]:
            env = {var: "sk-velmora-test-override"}
            with self.subTest(f"velmoractl env with {var}"):
                r = w.ctl_raw("env", w.ref(work), env=env)
                self.assertIn(line_for(var, work["name"]), r.stderr.splitlines(), f"stderr: {r.stderr!r}")
            with self.subTest(f"velmoractl run with {var}"):
                r = w.ctl_raw("run", w.ref(work), "--", "--version", env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(line_for(var, work["name"]), r.stderr.splitlines(), f"stderr: {r.stderr!r}")
            with self.subTest(f"list_profiles loginOverride with {var}"):
                rows = {p["id"]: p for p in w.ctl("list_profiles", env=env)}
                self.assertEqual(rows[work["id"]].get("loginOverride"), var)

    def test_claude(self):
        self.check("claude")

    def test_codex(self):
        self.check("codex")
