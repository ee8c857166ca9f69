"""Diagnostics and history show what happened; Clear empties the history."""

import os
import time
import unittest

from harness.case import Scenario, step

DIAG = "Basic Diagnostics"
HISTORY = "Operation history"


class DiagnosticsAndHistory(Scenario):
    NAME = "09-diagnostics-history"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        (cls.work,) = cls.seed_profiles(("claude", "Work", "orange"))

    def diag_items(self):
        return self.page.js("""
            const d = scopeOf({dialog: arguments[0]});
            if (!d) return null;
            return [...d.querySelectorAll('section')].map((s) => ({
              title: norm(s.querySelector('.section-title')?.textContent),
              items: [...s.querySelectorAll('.diag-item')].map((i) => [norm(i.querySelector('.diag-label')?.textContent),
                       norm(i.querySelector('.diag-badge')?.textContent), norm(i.querySelector('.diag-path')?.textContent)]),
              hint: norm(s.querySelector('.hint')?.textContent)}));""", DIAG)

    @step
    def test_1_diagnostics(self):
        page = self.start()
        page.click("Launch", row="Work")
        page.wait_toast("Launched · Work · menu entry", tone="success")
        pid = page.wait(lambda: self.main_app_process(self.work["dataDir"]), message="the stand-in process")
        # A listing taken by a poll just before the process appeared is reused for 250 ms.
        time.sleep(0.3)

        page.click("Open Diagnostics", css=".toolbar")
        page.wait_dialog(DIAG)
        sections = page.wait(lambda: self.diag_items(), message="the diagnostics report")
        self.assertEqual([s["title"] for s in sections], ["Official App", "Running", "Storage Location"])
        bin_dir = self.env.tree.bin
        self.assertEqual(sections[0]["items"], [
            ["Claude Desktop", "?", os.path.join(bin_dir, "claude-desktop")],
            ["Claude Code (CLI)", "2.1.0 (Claude Code)", os.path.join(bin_dir, "claude")],
            ["Codex", "?", os.path.join(bin_dir, "codex-desktop")],
            ["Codex CLI", "codex-cli 0.50.0", os.path.join(bin_dir, "codex")],
        ])
        self.assertIn([f"PID {pid}", "", self.work["dataDir"]], sections[1]["items"])
        root = self.env.app_root
        self.assertEqual(sections[2]["items"], [
            ["Profile Data", "", os.path.join(root, "Profiles")],
            ["Profiles", "", os.path.join(root, "profiles.json")],
            ["Menu entries", "", self.env.wrappers_root],
            ["Data", "", os.path.join(root, "Profile Backups")],
        ])

        # After a stop the instance is gone from the report. (Any other process on the
        # machine that carries the switch is listed too, so "No running profiles" can only
        # be expected on a machine of our own.)
        page.click("Done", dialog=DIAG)
        page.wait_no_dialog(DIAG)
        page.click("Stop", row="Work")
        page.wait_toast("Stopped · 1", tone="info", timeout=10)
        page.click("Open Diagnostics", css=".toolbar")
        page.wait_dialog(DIAG)
        page.click("Refresh", dialog=DIAG)

        def instance_gone():
            items = self.diag_items()
            return items and not any(i[2] == self.work["dataDir"] for i in items[1]["items"])
        page.wait(instance_gone, message="the stopped instance to leave the list")
        running = self.diag_items()[1]
        if not running["items"]:
            self.assertEqual(running["hint"], "No running profiles")
        page.click("Done", dialog=DIAG)

    @step
    def test_2_history_then_clear(self):
        page = self.page
        page.click("History", css=".toolbar")
        page.wait_dialog(HISTORY)

        def entries():
            return page.js("""const d = scopeOf({dialog: arguments[0]});
                return [...d.querySelectorAll('.history-item')].map((i) => [
                  norm(i.querySelector('.history-chip')?.textContent), norm(i.querySelector('.history-name')?.textContent),
                  norm(i.querySelector('.history-message')?.textContent), norm(i.querySelector('.history-time')?.textContent)]);""",
                           HISTORY)
        shown = page.wait(entries, message="history entries")
        kinds = [(chip, name, message) for chip, name, message, _ in shown]
        self.assertIn(("Launch", "Work", "launched via its menu entry"), kinds)
        self.assertIn(("Stop", "Work", "stopped 1 process(es)"), kinds)
        for _, _, _, time_text in shown:
            self.assertRegex(time_text, r"\d\d.*\d\d:\d\d:\d\d")

        page.click("Clear", dialog=HISTORY)
        page.wait_toast("Done", tone="info")
        page.wait(lambda: "No operations yet" in page.dialog_text(HISTORY), message="an empty history")
        self.assertIsNone(page.find_button("Clear", dialog=HISTORY))
        # Reopening reads the back-end's history again: still empty.
        page.click("Done", dialog=HISTORY)
        page.wait_no_dialog(HISTORY)
        page.click("History", css=".toolbar")
        page.wait(lambda: "No operations yet" in (page.dialog_text(HISTORY) or ""), message="the history still empty")


if __name__ == "__main__":
    unittest.main()
