"""Login backups: a login cleared by mistake comes back from the edit dialog's "Login
backups" (restore puts the newer data aside first), and a backup can be deleted."""

import os
import unittest

from harness.case import Scenario, step

EDIT = "Edit Profile"
RESTORE_PROMPT = ("Restore this login backup?\n\n"
                  "The current data directory is first backed up to Profile Backups, then this backup is moved into its place.")


def snapshot(root):
    """Every entry under root without following links: relative path -> bytes, link target or None."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for n in dirnames + filenames:
            path = os.path.join(dirpath, n)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                out[rel] = "link:" + os.readlink(path)
            elif os.path.isdir(path):
                out[rel] = None
            else:
                with open(path, "rb") as f:
                    out[rel] = f.read()
    return out


class LoginBackups(Scenario):
    NAME = "12-login-backups"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        (cls.work,) = cls.seed_profiles(("claude", "Work", "blue"))
        cls.write_tree(cls.work["dataDir"], {"Cookies": b"session=1", "Local Storage/leveldb/000003.log": b"token-of-work",
                                             "Preferences": b'{"account":"work"}'})
        os.symlink("/nonexistent/elsewhere", os.path.join(cls.work["dataDir"], "dangling"))
        cls.login = snapshot(cls.work["dataDir"])
        cls.backups = os.path.join(cls.env.app_root, "Profile Backups", "claude")

    def open_edit(self):
        page = self.page
        page.js("scopeOf({row: arguments[0]}).querySelector('.row-main').click();", "Work")
        page.wait_dialog(EDIT)

    @step
    def test_1_reset_then_restore_brings_the_login_back(self):
        page = self.start()
        page.click("Clear Login", row="Work")
        page.answer_confirm(True)
        backup = page.wait_toast(startswith="Saved · ", tone="success", timeout=15)["full"][len("Saved · "):]
        self.assertEqual(os.listdir(self.work["dataDir"]), [])
        # Signing in again after the reset leaves data of its own.
        self.write_tree(self.work["dataDir"], {"Cookies": b"session=other"})

        self.open_edit()
        page.wait(lambda: "Restore" in (page.dialog_text(EDIT) or ""), message="the backup in the dialog")
        page.click("Restore", dialog=EDIT)
        self.assertEqual(page.confirm_prompt(), RESTORE_PROMPT)
        page.answer_confirm(True)
        toast = page.wait_toast(startswith="Restored · login backup of ", tone="success", timeout=15)
        self.assertEqual(toast["full"], f"Restored · {backup}")

        self.assertEqual(snapshot(self.work["dataDir"]), self.login)
        (aside,) = os.listdir(self.backups)
        self.assertEqual(snapshot(os.path.join(self.backups, aside)), {"Cookies": b"session=other"})

    @step
    def test_2_delete_the_backup_of_the_later_sign_in(self):
        page = self.page
        page.wait(lambda: page.find_button("Delete", dialog=EDIT), message="the new backup in the dialog")
        page.click("Delete", dialog=EDIT)
        self.assertIn("Delete this login backup?", page.confirm_prompt())
        page.answer_confirm(True)
        page.wait_toast(startswith="Deleted · ", tone="success")
        self.assertEqual(os.listdir(self.backups), [])
        self.assertEqual(snapshot(self.work["dataDir"]), self.login)
        page.wait(lambda: "No login backups yet" in (page.dialog_text(EDIT) or ""), message="the empty list")


if __name__ == "__main__":
    unittest.main()
