"""Which account, and how much room: two Claude Code and two Codex CLI profiles, each with its
own session logs and account record, show their account and meter in their rows, the tray
shows the figures beside each name and offers the Codex profile with most room, and
`velmoractl usage --json` says the same."""

import datetime
import json
import os
import unittest

from harness import desktop
from harness.case import Scenario, step

CTL = os.environ.get("VELMORA_CTL", "")


def iso(delta_minutes=0):
    t = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(minutes=delta_minutes)
    return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def epoch(delta_minutes):
    return int((datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(minutes=delta_minutes)).timestamp())


class Usage(Scenario):
    NAME = "20-usage"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work, cls.notes, cls.fast, cls.spare = cls.seed_profiles(
            ("claude-cli", "Work", "blue"), ("claude-cli", "Notes", "green"),
            ("codex-cli", "Fast", "orange"), ("codex-cli", "Spare", "purple"))
        work_home = os.path.join(cls.work["dataDir"], "claude-home")
        line = lambda msg, tokens: json.dumps({
            "type": "assistant", "requestId": "req_" + msg, "timestamp": iso(-20),
            "message": {"id": msg, "content": [{"type": "text", "text": "secret words"}],
                        "usage": {"input_tokens": tokens, "output_tokens": 0}}})
        cls.write_tree(work_home, {
            ".claude.json": json.dumps({"oauthAccount": {"emailAddress": "work@example.com", "organizationName": "Acme"}}).encode(),
            # The same message twice (a repeated line) and a sub-agent's log.
            "projects/-home-u-acme/s1.jsonl": (line("m1", 1200) + "\n" + line("m1", 1200) + "\n").encode(),
            "projects/-home-u-acme/s1/subagents/agent-1.jsonl": (line("m2", 300) + "\n").encode(),
        })
        notes_home = os.path.join(cls.notes["dataDir"], "claude-home")
        limit = json.dumps({"type": "assistant", "isApiErrorMessage": True, "timestamp": iso(-5),
                            "message": {"id": "x", "model": "<synthetic>", "usage": {"input_tokens": 0, "output_tokens": 0},
                                        "content": [{"type": "text", "text": "Claude AI usage limit reached|%d" % epoch(90)}]}})
        cls.write_tree(notes_home, {"projects/-p/s.jsonl": (limit + "\n").encode()})
        for profile, used in ((cls.fast, 100), (cls.spare, 35)):
            snap = json.dumps({"timestamp": iso(-3), "type": "event_msg", "payload": {
                "type": "token_count", "info": None,
                "rate_limits": {"primary": {"used_percent": used, "window_minutes": 300, "resets_at": epoch(120)},
                                "secondary": {"used_percent": 20, "window_minutes": 10080, "resets_at": epoch(3000)}}}})
            cls.write_tree(os.path.join(profile["dataDir"], "codex-home"), {
                "sessions/2026/01/02/rollout-a.jsonl": (snap + "\n").encode(), "auth.json": b"{}"})

    def meter(self, name):
        return self.page.js("""const r = scopeOf({row: arguments[0]});
            const m = r && r.querySelector('[data-testid=usage-meter]'); return m ? norm(m.textContent) : null;""", name)

    @step
    def test_1_rows_show_the_account_and_its_room(self):
        page = self.start()
        page.select_kind("Claude Code (CLI)")
        page.wait(lambda: self.meter("Work") is not None, message="Work's meter")
        self.assertIn("work@example.com (Acme)", self.meter("Work"))
        self.assertIn("1.5k tokens", self.meter("Work"))  # m1 once, m2 from the sub-agent
        page.wait(lambda: "limit reached" in (self.meter("Notes") or ""), message="Notes at its limit")
        self.assertIn("not signed in", self.meter("Notes"))
        page.screenshot("20-usage-claude")
        page.select_kind("Codex CLI")
        page.wait(lambda: "100 % of the 5-hour window" in (self.meter("Fast") or ""), message="Fast's meter")
        self.assertIn("35 % of the 5-hour window · resets", self.meter("Spare"))
        page.screenshot("20-usage-codex")

    @step
    def test_2_the_tray_shows_the_figures_and_the_pick(self):
        tray = desktop.TrayMenu(self.env, self.page.velmora.pid()).locate()
        # The page's ask read the figures; the tray was rebuilt with them.
        self.page.wait(lambda: any("most room" in label for label, _ in tray.entries()), timeout=15, message="the pick in the tray")
        top = [label for label, _ in tray.entries()]
        self.assertIn("Codex CLI: launch the one with most room — Spare", top)
        recent = [label for label, _ in tray.entries(tray.find("Recently used"))]
        self.assertTrue(any(label.startswith("Codex CLI · Fast — 100 % · resets ") for label in recent), recent)

    @step
    def test_3_the_terminal_says_the_same(self):
        r = self.env.run([CTL, "usage", "--json"], cwd=self.env.home)
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = {row["name"]: row for row in json.loads(r.stdout)}
        self.assertEqual(rows["Work"]["account"]["email"], "work@example.com")
        self.assertEqual(rows["Work"]["claude"]["window"]["total"], 1500)
        self.assertTrue(rows["Notes"]["atLimit"])
        self.assertEqual(rows["Fast"]["codex"]["primary"]["usedPercent"], 100)
        self.assertEqual(rows["Spare"]["roomPercent"], 65)
        self.assertNotIn("secret words", r.stdout)


if __name__ == "__main__":
    unittest.main()
