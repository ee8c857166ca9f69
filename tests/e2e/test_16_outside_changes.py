"""Another process changes the list while the window is open: a script deletes one profile
and creates another, so the count stays the same. The window's running poll shows the new
row and drops the deleted one without a manual refresh."""

import json
import os
import unittest

from harness.case import Scenario, step

CTL = os.environ.get("VELMORA_CTL", "")


class OutsideChanges(Scenario):
    NAME = "16-outside-changes"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work, cls.home, cls.side = cls.seed_profiles(("claude", "Work", "blue"), ("claude", "Home", "green"),
                                                         ("claude", "Side", "gray"))

    def ctl(self, command, args):
        r = self.env.run([CTL, command, json.dumps(args)], cwd=self.env.home)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return json.loads(r.stdout)

    @step
    def test_1_a_delete_and_a_create_by_a_script_reach_the_open_window(self):
        page = self.start()
        page.wait_rows(["Work", "Home", "Side"])
        self.ctl("delete_profile", {"id": self.home["id"], "wipeData": False})
        self.ctl("create_profile", {"args": {"appKind": "claude", "name": "New", "color": "purple"}})
        self.assertEqual(len(self.env.profiles()), 3, "the count stays the same")
        # The poll runs every 4 s: within a few ticks the list is the one on disk.
        page.wait_rows(["Work", "Side", "New"], timeout=15)

    @step
    def test_2_the_new_row_is_a_working_profile(self):
        page = self.page
        page.click("Delete", row="New")
        page.confirm_prompt()
        page.answer_confirm(True)
        page.wait_toast("Deleted · New", tone="info")
        page.wait_rows(["Work", "Side"])
        self.assertEqual([p["name"] for p in self.env.profiles()], ["Work", "Side"])


if __name__ == "__main__":
    unittest.main()
