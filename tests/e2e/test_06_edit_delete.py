"""Editing a profile: rename while it has a launcher (the notice; the launcher is written again under the new name),
recolour, and delete (confirmation; the data stays on disk)."""

import os
import unittest

from harness.case import Scenario, step

EDIT = "Edit Profile"
DELETE_PROMPT = ("Delete profile?\n\nClient A\n\n"
                 "Removing a profile deletes its menu entry. Local data is kept unless explicitly removed.")


class EditAndDelete(Scenario):
    NAME = "06-edit-delete"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work, cls.other = cls.seed_profiles(("claude", "Work", "orange"), ("claude", "Other", "gray"))
        cls.write_tree(cls.work["dataDir"], {"Preferences": b"{}"})

    def open_edit(self, name):
        page = self.page
        page.js("scopeOf({row: arguments[0]}).querySelector('.row-main').click();", name)
        page.wait_dialog(EDIT)
        return page.input_in(EDIT)

    @step
    def test_1_generate_launcher(self):
        page = self.start()
        page.click("Add to Menu", row="Work")
        launcher = os.path.join(self.env.wrappers_root, "claude", "Claude - Work.desktop")
        # The toast names the launcher by its file name; the whole path is its tooltip.
        toast = page.wait_toast(f"Menu entry created · {os.path.basename(launcher)}", tone="success")
        self.assertEqual(toast["full"], f"Menu entry created · {launcher}")
        page.button("Show Menu Entry", row="Work")
        self.assertTrue(os.path.isfile(launcher))
        self.assertEqual(self.profile_named("Work")["generatedAppPath"], launcher)

    @step
    def test_2_rename_with_launcher_shows_the_notice(self):
        page = self.page
        name = self.open_edit("Work")
        self.assertEqual(name.prop("value"), "Work")
        save = page.button("Save", dialog=EDIT)
        self.assertFalse(save.enabled, "Save is enabled before any change")
        page.type_text(name, "Client A")
        page.click("Save", dialog=EDIT)
        page.wait_toast("The menu entry was written again under the new name.", tone="info")
        page.wait_no_dialog(EDIT)
        page.row("Client A")
        self.assertEqual(page.rows(), ["Client A", "Other"])

        p = self.profile_named("Client A")
        self.assertEqual(p["id"], self.work["id"])
        renamed = os.path.join(self.env.wrappers_root, "claude", "Claude - Client A.desktop")
        self.assertEqual(p["generatedAppPath"], renamed)
        self.assertEqual(p["dataDir"], self.work["dataDir"], "renaming never moves the data")
        self.assertFalse(os.path.exists(os.path.join(self.env.wrappers_root, "claude", "Claude - Work.desktop")))
        self.assertTrue(os.path.isfile(renamed))
        page.button("Show Menu Entry", row="Client A")

    @step
    def test_3_recolour(self):
        page = self.page
        self.open_edit("Client A")
        page.click("green", dialog=EDIT)
        page.click("Save", dialog=EDIT)
        page.wait_toast("Saved", tone="success")
        page.wait_no_dialog(EDIT)
        self.assertEqual(self.profile_named("Client A")["color"], "green")
        page.wait(lambda: page.row_info("Client A")["avatarColor"] == "rgb(31, 157, 85)", message="the green avatar")

    @step
    def test_4_delete_keeps_the_data(self):
        page = self.page
        page.click("Delete", row="Client A")
        self.assertEqual(page.confirm_prompt(), DELETE_PROMPT)
        page.answer_confirm(False)
        page.sleep(0.5)
        self.assertEqual(page.rows(), ["Client A", "Other"])
        self.assertEqual(len(self.env.profiles()), 2)

        page.click("Delete", row="Client A")
        self.assertEqual(page.confirm_prompt(), DELETE_PROMPT)
        page.answer_confirm(True)
        page.wait_toast("Deleted · Client A", tone="info")
        page.wait_rows(["Other"])
        self.assertEqual([p["name"] for p in self.env.profiles()], ["Other"])
        with open(os.path.join(self.work["dataDir"], "Preferences"), "rb") as f:
            self.assertEqual(f.read(), b"{}")


if __name__ == "__main__":
    unittest.main()
