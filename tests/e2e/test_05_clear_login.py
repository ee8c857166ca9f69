"""Clear Login: the confirmation, the data moved into a timestamped backup under "Profile
Backups", a fresh empty data directory, and the toast naming the backup."""

import os
import re
import unittest

from harness import procs
from harness.case import Scenario, step
from harness.webdriver import KEYS

PROMPT = ("Clear this profile's login data?\n\n"
          "This stops the app for this profile, backs up the current data directory to Profile Backups, "
          "then creates an empty directory. The profile name and its menu entry are kept; the next launch opens the sign-in flow.")


class ClearLogin(Scenario):
    NAME = "05-clear-login"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        (cls.work,) = cls.seed_profiles(("claude", "Work", "orange"))
        cls.write_tree(cls.work["dataDir"], {"Cookies": b"session=1", "Local Storage/leveldb/LOG": 64})

    @step
    def test_1_cancel_changes_nothing(self):
        page = self.start()
        page.click("Clear Login", row="Work")
        # The page's own dialog, not the web view's script prompt: Cancel has the focus, the
        # action is drawn as the dangerous one, and Escape (a real key press) cancels.
        self.assertEqual(page.confirm_prompt(), PROMPT)
        state = page.confirm_state()
        self.assertEqual(state["focused"], "Cancel")
        self.assertEqual(state["buttons"], [["Cancel", False], ["Clear Login", True]])
        self.shot("1-question")
        page.s.send_keys_to_page(KEYS["ESCAPE"])
        page.wait(lambda: not page.dialog_labels(), message="the question to close on Escape")
        # Enter on the default button cancels too.
        page.click("Clear Login", row="Work")
        page.confirm_state()
        page.s.send_keys_to_page(KEYS["ENTER"])
        page.wait(lambda: not page.dialog_labels(), message="the question to close on Enter")
        page.click("Clear Login", row="Work")
        page.answer_confirm(False)
        page.sleep(0.5)
        self.assertIsNone(page.toast())
        self.assertEqual(self.listing(self.work["dataDir"]), {"Cookies", "Local Storage", "Local Storage/leveldb", "Local Storage/leveldb/LOG"})
        self.assertFalse(os.path.exists(os.path.join(self.env.app_root, "Profile Backups", "claude")))

    @step
    def test_2_clear_login_of_a_running_profile(self):
        page = self.page
        page.click("Launch", row="Work")
        page.wait_toast("Launched · Work · menu entry", tone="success")
        pid = page.wait(lambda: self.main_app_process(self.work["dataDir"]), message="the stand-in process")
        self.assertIsNotNone(self.profile_named("Work")["lastLaunchedAt"])

        page.click("Clear Login", row="Work")
        self.assertEqual(page.confirm_prompt(), PROMPT)
        page.answer_confirm(True)
        toast = page.wait_toast(startswith="Saved · ", tone="success", timeout=15)
        # The toast names the backup by its date and time; the whole path is its tooltip.
        backup = toast["full"][len("Saved · "):]
        self.assertRegex(toast["text"], r"^Saved · login backup of \S.*\d\d:\d\d:\d\d")
        self.assertNotIn(self.work["id"], toast["text"])

        backups = os.path.join(self.env.app_root, "Profile Backups", "claude")
        self.assertEqual(os.path.dirname(backup), backups)
        self.assertRegex(os.path.basename(backup), "^" + re.escape(self.work["id"]) + r"-\d{8}-\d{6}$")
        self.assertEqual(os.listdir(backups), [os.path.basename(backup)])
        # The old data moved as it was; the profile has an empty folder in its place.
        self.assertTrue({"Cookies", "Local Storage/leveldb/LOG"} <= self.listing(backup))
        with open(os.path.join(backup, "Cookies"), "rb") as f:
            self.assertEqual(f.read(), b"session=1")
        self.assertEqual(os.listdir(self.work["dataDir"]), [])
        self.assertFalse(procs.alive(pid), "the running instance was not stopped first")

        p = self.profile_named("Work")
        self.assertEqual(p["dataDir"], self.work["dataDir"])
        self.assertIsNone(p["lastLaunchedAt"])
        self.assertIsNotNone(p["generatedAppPath"], "the launcher is kept")
        page.wait_row_status("Work", "Stopped")


if __name__ == "__main__":
    unittest.main()
