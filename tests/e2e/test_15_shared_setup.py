"""Several accounts, one setup: the user's own ~/.claude instructions reach two console
profiles through the edit dialog's "Use shared setup", a profile's own copy is kept, a
broken link is shown, a bound folder picks its profile for `velmoractl run`, and
`velmoractl env` switches one shell only. The console tool is a stand-in that records its
variable and the items it sees in its config folder."""

import os
import unittest

from harness.case import Scenario, step

EDIT = "Edit Profile"
CTL = os.environ.get("VELMORA_CTL", "")


class SharedSetup(Scenario):
    NAME = "15-shared-setup"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.started_in = os.path.join(cls.env.home, "src")
        os.makedirs(cls.started_in)
        cls.work, cls.personal = cls.seed_profiles(("claude-cli", "Work", "blue", cls.started_in),
                                                   ("claude-cli", "Personal", "green", cls.started_in))
        cls.source = os.path.join(cls.env.home, ".claude")
        cls.write_tree(cls.source, {"CLAUDE.md": b"be brief", "commands/review.md": b"review it",
                                    ".credentials.json": b"the user's own login"})
        cls.write_tree(cls.home_of(cls.personal), {"CLAUDE.md": b"my own"})
        cls.project = os.path.join(cls.env.home, "work", "acme")
        os.makedirs(os.path.join(cls.project, "src"))

    @staticmethod
    def home_of(profile):
        return os.path.join(profile["dataDir"], "claude-home")

    def ctl(self, args, cwd=None, shell=None):
        cmd = ["/bin/sh", "-c", shell, CTL] if shell else [CTL] + args  # $0 is velmoractl
        r = self.env.run(cmd, cwd=cwd or self.env.home)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def last_run(self):
        return self.page.wait(lambda: self.env.tree.records_of("claude-cli-"), timeout=15, message="the claude stand-in to run")[-1]

    def open_edit(self, name):
        page = self.page
        page.js("scopeOf({row: arguments[0]}).querySelector('.row-main').click();", name)
        page.wait_dialog(EDIT)
        page.wait(lambda: "…" not in page.js("return scopeOf({dialog: arguments[0]}).querySelector('.shared-setup').innerText;", EDIT),
                  message="the shared items' states")

    def item_state(self, item):
        return self.page.js("""
            const row = [...scopeOf({dialog: arguments[0]}).querySelectorAll('.shared-setup .item-row')]
              .find((r) => r.querySelector('.item-name').textContent === arguments[1]);
            return row ? row.dataset.state : null;""", EDIT, item)

    def switch_on(self):
        self.page.js("scopeOf({dialog: arguments[0]}).querySelector('.shared-setup input[type=checkbox]').click();", EDIT)
        self.page.wait(lambda: self.item_state("commands") == "linked", message="commands to be linked")

    def close_edit(self):
        self.page.click("Cancel", dialog=EDIT)
        self.page.wait_no_dialog(EDIT)

    @step
    def test_1_the_shared_instructions_reach_two_profiles_and_an_own_copy_stays(self):
        page = self.start()
        page.select_kind("Claude Code (CLI)")
        self.open_edit("Work")
        self.assertEqual(self.item_state("CLAUDE.md"), "not-linked")
        self.switch_on()
        self.assertEqual(self.item_state("CLAUDE.md"), "linked")
        self.assertIn(self.source, page.dialog_text(EDIT))
        self.close_edit()
        self.open_edit("Personal")
        self.switch_on()
        self.assertEqual(self.item_state("CLAUDE.md"), "own-copy")
        self.assertTrue(page.find_button("Use shared", dialog=EDIT), "an own copy offers the shared one")
        self.close_edit()

        for profile, text, own in ((self.work, "be brief", False), (self.personal, "my own", True)):
            self.env.tree.clear_records()
            page.click("Launch", row=profile["name"])
            run = self.last_run()
            self.assertEqual(run["cwd"], self.started_in, "a launch from the window starts in the start folder")
            items = run["items"]
            self.assertEqual(items["CLAUDE.md"], {"link": not own, "exists": True, "text": text}, profile["name"])
            self.assertTrue(items["commands"]["link"], profile["name"])
            self.assertNotIn(".credentials.json", items, "a login is never shared")

    @step
    def test_2_a_broken_link_is_shown(self):
        os.rename(os.path.join(self.source, "commands"), os.path.join(self.env.home, "commands-moved"))
        try:
            self.open_edit("Work")
            self.assertEqual(self.item_state("commands"), "broken-link")
            self.assertIn("broken link", self.page.dialog_text(EDIT))
            self.page.js("scopeOf({dialog: arguments[0]}).querySelector('.shared-setup').scrollIntoView();", EDIT)
            self.shot("broken-link-in-the-dialog")
            self.close_edit()
        finally:
            os.rename(os.path.join(self.env.home, "commands-moved"), os.path.join(self.source, "commands"))

    @step
    def test_3_a_bound_folder_picks_its_profile(self):
        self.ctl(["bind", "Work"], cwd=self.project)
        self.open_edit("Work")
        self.page.wait(lambda: self.project in self.page.dialog_text(EDIT), message="the bound folder in the dialog")
        self.close_edit()
        self.env.tree.clear_records()
        self.ctl(["run", "claude-cli"], cwd=os.path.join(self.project, "src"))
        run = self.last_run()
        self.assertEqual(run["env"]["CLAUDE_CONFIG_DIR"], self.home_of(self.work))
        self.assertEqual(run["items"]["CLAUDE.md"]["text"], "be brief")
        self.assertEqual(self.ctl(["which", "--short", "claude-cli"], cwd=self.project), "Work\n")

    @step
    def test_4_env_switches_one_shell_only(self):
        self.env.tree.clear_records()
        self.ctl([], shell='eval "$("$0" env Personal)" && claude')
        self.assertEqual(self.last_run()["env"]["CLAUDE_CONFIG_DIR"], self.home_of(self.personal))
        self.env.tree.clear_records()
        self.ctl([], shell="claude")
        self.assertNotIn("CLAUDE_CONFIG_DIR", self.last_run()["env"], "a second shell does not see the variable")


if __name__ == "__main__":
    unittest.main()
